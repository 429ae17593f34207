#pragma once

#include "convert/OutputFormat.h"

namespace m2l {

// The recipe-app formats of the format table (docs/recipe-apps.md): one
// recipe's archive in the batch, and the book run that puts every recipe
// into one archive, gathered, loaded and reported as for a PalmDoc book.
// Every time in an archive is the clock's; each gzip member's is
// SOURCE_DATE_EPOCH, or 0 without it.

void WriteNextcloudRecipe(const RecipeOutput& output);
void WritePaprikaRecipe(const RecipeOutput& output);

bool RunNextcloudBook(const BookOutput& book, const RunContext& context);
bool RunPaprikaBook(const BookOutput& book, const RunContext& context);

}  // namespace m2l
