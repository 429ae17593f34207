#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "recipe/RciClass.h"

namespace m2l {

// The document text of a loaded recipe: the index block followed by its three
// or four sections, Shift-JIS with CR LF line breaks.
std::string BuildRecipeDocument(const TRecipeManagement& recipe);

// The whole PalmDoc database for a loaded recipe, as SaveToFile would write
// it, without touching the file system.
std::string BuildRecipeDatabase(const TRecipeManagement& recipe, bool use_compression,
                                const Clock& clock);

// Writes the recipe as a PalmDoc file at output_path, replacing a file of that
// name. Raises EFCreateError or EWriteError (or Exception) on failure; an old
// file is then left as it was. An output that would replace one of `keep`
// (the inputs of the run) is refused with EFCreateError.
void ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                   bool use_compression, const Clock& clock,
                   const ProtectedFiles* keep = nullptr);

// True when the path's extension is ".rci", ASCII letter case ignored.
bool IsRecipeFile(std::string_view path);

// The path's file name with its extension replaced by ".prc" (a name without
// "." gets ".prc" appended).
std::string OutputFileName(std::string_view path);
// The same rule with another extension (".epub"), given with its ".".
std::string OutputFileName(std::string_view path, std::string_view extension);

// Everything up to and including the path's last delimiter; empty for a bare
// file name.
std::string FolderPart(std::string_view path);

}  // namespace m2l
