/*
 * Maps a failed load to one of two skip reasons and words every reason for the report.
 */
#include "convert/RunReport.h"

#include "platform/Translation.h"

namespace m2l {

const char* SkipReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::kNotRecipeFileName:
      return Tr("not a recipe file name");
    case SkipReason::kNotRecipeFile:
      return Tr("not a recipe file");
    // Shares the return after the switch, so a value outside the enumerators still yields text.
    case SkipReason::kDamagedContents:
      break;
  }
  return Tr("damaged recipe file");
}

void RunReport::Skipped(std::string_view path, const LoadFailure& reason) {
  Skipped(path, reason.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
          reason.detail);
}

}  // namespace m2l
