/*
 * Turns what a route gathered, its counts and the exception that ended it, into plain values and
 * Japanese text for the window. The functions keep no state.
 */
#include "app/RouteReport.h"

#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {

RouteError ErrorAbout(const std::string& file, const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  // An exception of another type leaves the reason empty, and ErrorDetail then drops that line.
  return {error.what(), file, own ? own->Reason() : std::string()};
}

// The window's own texts are Japanese in every locale, as its captions are.
std::string IdleStatusText() { return "レシピファイルかフォルダーをドロップ"; }

std::string ProgressText(std::size_t done, std::size_t total) {
  return "変換中 " + std::to_string(done) + " / " + std::to_string(total) + " 件";
}

std::string StatusText(const RouteReport& report) {
  std::string text = "変換 " + std::to_string(report.converted) + " 件、スキップ " +
                     std::to_string(report.skipped) + " 件";
  if (report.error) text += "、中止";
  return text;
}

std::string ErrorDetail(const RouteError& error) {
  std::string detail;
  if (!error.file.empty()) detail = "ファイル：" + error.file;
  // The line break goes in only after a file line, so a reason alone does not start with an empty
  // line.
  if (!error.reason.empty()) detail += (detail.empty() ? "理由：" : "\n理由：") + error.reason;
  return detail;
}

}  // namespace m2l
