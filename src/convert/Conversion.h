#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "recipe/RciClass.h"

namespace m2l {

class ThreadPool;

// The document text of a loaded recipe: the index block followed by its three
// or four sections, Shift-JIS with CR LF line breaks.
std::string BuildRecipeDocument(const TRecipeManagement& recipe);

// The whole PalmDoc database for a loaded recipe, as SaveToFile would write
// it, without touching the file system. A long document is made on the pool
// when one is given.
std::string BuildRecipeDatabase(const TRecipeManagement& recipe, bool use_compression,
                                const Clock& clock, ThreadPool* pool = nullptr);

// Writes the recipe as a PalmDoc file at output_path, replacing a file of that
// name. Raises EFCreateError or EWriteError (or Exception) on failure; an old
// file is then left as it was. An output that would replace one of `keep`
// (the inputs of the run) is refused with EFCreateError. A long document is
// made on the pool when one is given. With `resolved`, the file is the one
// resolved beforehand for output_path (WriteFileReplacing).
void ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                   bool use_compression, const Clock& clock, const ProtectedFiles* keep = nullptr,
                   ThreadPool* pool = nullptr, const OutputTarget* resolved = nullptr);

}  // namespace m2l
