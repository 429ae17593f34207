#pragma once

#include "convert/OutputFormat.h"

namespace m2l {

// The EPUB book's run (BookForm::run): the recipe files are gathered,
// loaded and reported as for a PalmDoc book (GatherBookFiles,
// LoadBookRecipes), each laid out on its loading thread, and the EPUB
// cookbook is written with book.title as given (UTF-8), or the default
// title, and the identifier of the loaded files' bytes in book order; with
// BookOrder::kGenre its navigation lists the dishes under their genres.
bool RunEpubBook(const BookOutput& book, const RunContext& context);

}  // namespace m2l
