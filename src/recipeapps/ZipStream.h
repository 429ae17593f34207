#pragma once

#include <ctime>
#include <span>

#include "recipeapps/RecipeAppArchive.h"

namespace m2l {

// Writes a ZIP archive of entries, in their order, to fd with libzip as it
// builds it, holding no copy of the archive: fd is a new, empty, seekable
// file (libzip goes back to complete each entry's header). Every entry is
// timed at `time` in UTC; names that are not ASCII are marked UTF-8
// (general purpose bit 11); text entries are deflated, the rest stored. The
// same entries and time give the same bytes. Raises EWriteError with the
// system's reason when a write to fd fails, Exception when libzip fails.
void WriteZipArchive(int fd, std::span<const RecipeAppEntry> entries, std::time_t time);

}  // namespace m2l
