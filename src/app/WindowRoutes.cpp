#include "app/WindowRoutes.h"

#include "convert/RecipePaths.h"
#include "platform/Translation.h"
#include "recipe/LoadFailure.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

constexpr char kLoadFailed[] = "読み込みに失敗しました。";

// Why a file did not load, in rci2prc's words, with the load's detail.
std::string LoadWhy(const LoadFailure& failure) {
  std::string text =
      Tr(failure.Damaged() ? TrNoop("damaged recipe file") : TrNoop("not a recipe file"));
  if (!failure.detail.empty()) text += " (" + failure.detail + ")";
  return text;
}

// Why a file was skipped, as rci2prc's line says it.
std::string SkipText(const std::string& why) { return Format(Tr("skipped: %s"), {why}); }

// One input of a route. Raises what the load and the writer raise.
class RouteStep {
 public:
  RouteStep(const RouteChoices& choices, const Clock& clock, const ProtectedFiles& keep,
            RouteReport& report)
      : choices_(choices), clock_(clock), keep_(keep), report_(report) {}

  // Converts the file at path; false when it did not load (failure says
  // why).
  bool Convert(const std::string& path, LoadFailure& failure) {
    report_.files.push_back({path, {}, {}});
    if (!recipe_.LoadFromFile(path, &failure)) return false;
    const std::string output =
        choices_.output_folder + OutputFileName(path, choices_.format->extension);
    about_ = output;
    const WriteSettings settings{choices_.use_compression};
    choices_.format->write_recipe({recipe_, path, output, settings, clock_, &keep_});
    report_.files.back().output = output;
    ++report_.converted;
    return true;
  }

  void Skip(const std::string& path, std::string why) {
    if (report_.files.empty() || report_.files.back().input != path) {
      report_.files.push_back({path, {}, {}});
    }
    report_.files.back().why = std::move(why);
    ++report_.skipped;
  }

  // The file the next error is about: the input being loaded, or its output
  // once it is being written.
  void Begin(const std::string& path) { about_ = path; }
  void Fail(const std::exception& error) {
    report_.error = ErrorAbout(about_, error);
    if (!report_.files.empty() && report_.files.back().output.empty()) {
      report_.files.back().why = error.what();
    }
  }

 private:
  const RouteChoices& choices_;
  const Clock& clock_;
  const ProtectedFiles& keep_;
  RouteReport& report_;
  TRecipeManagement recipe_;
  std::string about_;
};

void Advance(const RouteObserver& observer, std::size_t done, std::size_t total) {
  if (observer.advanced) observer.advanced(done, total);
}

void BeforeFile(const RouteObserver& observer, const std::string& path) {
  if (observer.before_file) observer.before_file(path);
}

}  // namespace

RouteReport RunDropRoute(const std::vector<std::string>& paths, const RouteChoices& choices,
                         const Clock& clock, const std::atomic<bool>& stop,
                         const RouteObserver& observer) {
  RouteReport report;
  std::vector<std::string> inputs;
  for (const std::string& path : paths) {
    if (IsRecipeFile(path)) inputs.push_back(path);
  }
  // No output may replace a file of the drop, through a link or a hard link.
  const ProtectedFiles keep = ProtectedFiles::OfExisting(inputs);
  RouteStep step(choices, clock, keep, report);
  const std::size_t total = paths.size();
  std::size_t done = 0;
  Advance(observer, done, total);
  try {
    for (const std::string& path : paths) {
      if (stop.load()) break;
      if (IsRecipeFile(path)) {
        BeforeFile(observer, path);
        step.Begin(path);
        LoadFailure failure;
        if (!step.Convert(path, failure)) step.Skip(path, SkipText(LoadWhy(failure)));
      } else {
        step.Skip(path, SkipText(Tr("not a recipe file name")));
      }
      Advance(observer, ++done, total);
    }
  } catch (const std::exception& error) {
    step.Fail(error);
  }
  return report;
}

RouteReport RunChosenFileRoute(const std::string& path, const RouteChoices& choices,
                               const Clock& clock, const RouteObserver& observer) {
  RouteReport report;
  const ProtectedFiles keep = ProtectedFiles::OfExisting({path});
  RouteStep step(choices, clock, keep, report);
  Advance(observer, 0, 1);
  try {
    BeforeFile(observer, path);
    step.Begin(path);
    LoadFailure failure;
    if (!step.Convert(path, failure)) {
      const std::string why = LoadWhy(failure);
      report.files.back().why = why;
      report.error = RouteError{kLoadFailed, path, why};
    }
  } catch (const std::exception& error) {
    step.Fail(error);
  }
  Advance(observer, 1, 1);
  return report;
}

}  // namespace m2l
