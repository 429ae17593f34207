#include "convert/RecipePaths.h"

#include "platform/AsciiCase.h"
#include "platform/Paths.h"

namespace m2l {

bool IsRecipeFile(std::string_view path) {
  return EqualsIgnoringAsciiCase(ExtensionOf(path), kRecipeExtension);
}

std::string OutputFileName(std::string_view path) { return OutputFileName(path, kOutputExtension); }

std::string OutputFileName(std::string_view path, std::string_view extension) {
  return ReplaceExtension(FileNameOf(path), extension);
}

}  // namespace m2l
