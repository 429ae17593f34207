#include "convert/RunReport.h"

namespace m2l {

void RunReport::Skipped(std::string_view path, const LoadFailure& reason) {
  Skipped(path, reason.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
          reason.detail);
}

}  // namespace m2l
