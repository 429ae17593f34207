#include "app/WindowRoutes.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "convert/Book.h"
#include "convert/OutputFormat.h"
#include "convert/RecipePaths.h"
#include "convert/RunReport.h"
#include "platform/BlankText.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "platform/Utf8.h"
#include "recipe/LoadFailure.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

constexpr char kLoadFailed[] = "読み込みに失敗しました。";
// What a PalmDoc book's title shows for a character that has no Shift-JIS
// form: the geta mark, as Japanese text does for a missing character.
constexpr std::string_view kNoSjisForm = "〓";

// Why a file was not converted, in rci2prc's words, with the detail.
std::string WhyText(SkipReason reason, std::string_view detail = {}) {
  std::string text = SkipReasonText(reason);
  if (!detail.empty()) text += " (" + std::string(detail) + ")";
  return text;
}

std::string WhyText(const LoadFailure& failure) {
  return WhyText(failure.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
                 failure.detail);
}

// Why a file was skipped, as rci2prc's line says it.
std::string SkipText(const std::string& why) { return Format(Tr("skipped: %s"), {why}); }

void Advance(const RouteObserver& observer, std::size_t done, std::size_t total) {
  if (observer.advanced) observer.advanced(done, total);
}

// The folder's name as a title: readable as rci2prc makes an output's name
// (a code page 932 name from an old archive in UTF-8), and any byte that is
// still no UTF-8 as U+FFFD.
std::string NameAsTitle(std::string_view name) { return ValidUtf8(ReadableFileName(name)); }

// The text with every character that has no Shift-JIS form replaced.
std::string WithSjisForm(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t code = 0;
    std::size_t length = static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : 0;
    if (length == 0) length = std::max<std::size_t>(Utf8SequenceLength(utf8, i, code), 1);
    const std::string_view character = utf8.substr(i, length);
    try {
      (void)Sjis(character);
      out += character;
    } catch (const Exception&) {
      out += kNoSjisForm;
    }
    i += length;
  }
  return out;
}

// The folder's name without the delimiters behind it ("和食/" gives "和食").
std::string FolderName(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == kPathDelimiter) folder.remove_suffix(1);
  return std::string(FileNameOf(folder));
}

// Tells a book's run what became of each file, into the route's report;
// calls come from the book's loading threads.
class BookReport : public RunReport {
 public:
  BookReport(RouteReport& report, const RouteObserver& observer, std::size_t& done,
             std::size_t& total)
      : report_(report), observer_(observer), done_(done), total_(total) {}

  void Converted() override {
    const std::lock_guard lock(mutex_);
    ++report_.converted;
  }
  void Skipped(std::string_view path, SkipReason reason, std::string_view detail) override {
    const std::lock_guard lock(mutex_);
    report_.files.push_back({std::string(path), {}, SkipText(WhyText(reason, detail))});
    ++report_.skipped;
  }
  using RunReport::Skipped;
  void Failed(std::string_view path, std::string_view message, std::string_view reason) override {
    const std::lock_guard lock(mutex_);
    report_.files.push_back({std::string(path), {}, std::string(message)});
    if (!report_.error) {
      report_.error = RouteError{std::string(message), std::string(path), std::string(reason)};
    }
  }
  void Failed(std::string_view path, const std::exception& error) override {
    const RouteError about = ErrorAbout(std::string(path), error);
    Failed(path, about.message, about.reason);
  }
  void Error(std::string_view what, const std::exception& error) override { Failed(what, error); }
  void NoRecipeFile(std::string_view) override {}
  void SameRecipe(std::string_view path, std::string_view first) override {
    const std::lock_guard lock(mutex_);
    report_.files.push_back(
        {std::string(path), {}, Format(Tr("skipped: the same recipe as %s"), {first})});
    --report_.converted;
  }
  void NoBookRecipe(std::string_view book_path) override {
    const std::lock_guard lock(mutex_);
    no_recipe_ = Format(Tr("no recipe for the book; %s not written"), {book_path});
  }
  void StartProgress(std::size_t total) override {
    const std::lock_guard lock(mutex_);
    total_ += total;
    Advance(observer_, done_, total_);
  }
  void FileDone() override {
    const std::lock_guard lock(mutex_);
    Advance(observer_, ++done_, total_);
  }
  void Tick() override {}
  void FinishProgress() override {}

  // Why no book was written when no recipe was left; empty otherwise.
  const std::string& NoRecipe() const { return no_recipe_; }

 private:
  std::mutex mutex_;
  RouteReport& report_;
  const RouteObserver& observer_;
  std::size_t& done_;
  std::size_t& total_;
  std::string no_recipe_;
};

// The inputs of one route, one after another. Raises what the load and the
// writer raise.
class RouteSteps {
 public:
  RouteSteps(const RouteChoices& choices, const Clock& clock, const ProtectedFiles& keep,
             const RouteObserver& observer, RouteReport& report, ThreadPool* pool)
      : choices_(choices),
        clock_(clock),
        keep_(keep),
        observer_(observer),
        report_(report),
        pool_(pool) {}

  // Converts the file at path; false when it did not load (failure says
  // why, and the file's row is left without output).
  bool Convert(const std::string& path, LoadFailure& failure) {
    about_ = path;
    if (observer_.before_file) observer_.before_file(path);
    report_.files.push_back({path, {}, {}});
    if (!recipe_.LoadFromFile(path, &failure, pool_)) return false;
    const std::string output = choices_.output_folder + OutputFileName(path, Format().extension);
    about_ = output;
    const WriteSettings settings{choices_.use_compression};
    Format().write_recipe({recipe_, path, output, settings, clock_, &keep_, pool_});
    report_.files.back().output = output;
    ++report_.converted;
    return true;
  }

  // The folder as one book in the output folder, named and titled after it,
  // made as rci2prc --book makes it.
  void MakeBook(const std::string& folder, const std::atomic<bool>& stop) {
    const OutputFormat& format = Format();
    std::string name = FolderName(folder);
    std::optional<std::string> title = NameAsTitle(name);
    if (IsBlankUtf8(*title)) {
      title.reset();
      if (name.empty()) name = SjisToUtf8(DefaultBookName());
    } else if (format.book->title_in_sjis) {
      title = WithSjisForm(*title);
    }
    const std::string book_path = choices_.output_folder + name + std::string(format.extension);
    about_ = book_path;
    report_.files.push_back({folder, {}, {}});
    const std::size_t row = report_.files.size() - 1;
    // The folder counted as one input; its files count instead.
    --total_;
    BookReport book_report(report_, observer_, done_, total_);
    const BookOutput book{.paths = {folder},
                          .path = book_path,
                          .title = title,
                          .settings = {choices_.use_compression},
                          .jobs = static_cast<unsigned>(pool_ != nullptr ? pool_->Limit() : 1)};
    if (format.book->run(book, {book_report, clock_, stop, pool_})) {
      report_.files[row].output = book_path;
    } else if (!book_report.NoRecipe().empty()) {
      report_.files[row].why = book_report.NoRecipe();
      ++report_.skipped;
    }
  }

  void Skip(std::string why) {
    report_.files.back().why = std::move(why);
    ++report_.skipped;
  }
  void SkipName(const std::string& path) {
    report_.files.push_back({path, {}, SkipText(WhyText(SkipReason::kNotRecipeFileName))});
    ++report_.skipped;
  }

  void Fail(const std::exception& error) {
    report_.error = ErrorAbout(about_, error);
    if (!report_.files.empty() && report_.files.back().output.empty()) {
      report_.files.back().why = error.what();
    }
  }

  void Count(std::size_t total) {
    total_ = total;
    Advance(observer_, done_, total_);
  }
  void Done() { Advance(observer_, ++done_, total_); }

 private:
  const OutputFormat& Format() const { return *choices_.format; }

  const RouteChoices& choices_;
  const Clock& clock_;
  const ProtectedFiles& keep_;
  const RouteObserver& observer_;
  RouteReport& report_;
  ThreadPool* pool_;
  TRecipeManagement recipe_;
  // The file the next error is about: the input being loaded, or its output
  // once it is being written.
  std::string about_;
  std::size_t done_ = 0;
  std::size_t total_ = 0;
};

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

RouteReport RunDropRoute(const std::vector<std::string>& paths, const RouteChoices& choices,
                         const Clock& clock, const std::atomic<bool>& stop,
                         const RouteObserver& observer, ThreadPool* pool) {
  RouteReport report;
  std::vector<std::string> inputs;
  for (const std::string& path : paths) {
    if (IsRecipeFile(path)) inputs.push_back(path);
  }
  // No output may replace a file of the drop, through a link or a hard link.
  const ProtectedFiles keep = ProtectedFiles::OfExisting(inputs);
  RouteSteps steps(choices, clock, keep, observer, report, pool);
  steps.Count(paths.size());
  try {
    for (const std::string& path : paths) {
      if (stop.load()) break;
      if (IsFolder(path)) {
        steps.MakeBook(path, stop);
        // A book's failure ends the drop as a file's error does.
        if (report.error) break;
        continue;
      }
      LoadFailure failure;
      if (!IsRecipeFile(path)) {
        steps.SkipName(path);
      } else if (!steps.Convert(path, failure)) {
        steps.Skip(SkipText(WhyText(failure)));
      }
      steps.Done();
    }
  } catch (const std::exception& error) {
    steps.Fail(error);
  }
  return report;
}

RouteReport RunChosenFileRoute(const std::string& path, const RouteChoices& choices,
                               const Clock& clock, const RouteObserver& observer,
                               ThreadPool* pool) {
  RouteReport report;
  const ProtectedFiles keep = ProtectedFiles::OfExisting({path});
  RouteSteps steps(choices, clock, keep, observer, report, pool);
  steps.Count(1);
  try {
    LoadFailure failure;
    if (!steps.Convert(path, failure)) {
      const std::string why = WhyText(failure);
      report.files.back().why = why;
      report.error = RouteError{kLoadFailed, path, why};
    }
  } catch (const std::exception& error) {
    steps.Fail(error);
  }
  steps.Done();
  return report;
}

}  // namespace m2l
