#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/Report.h"
#include "platform/Clock.h"

namespace m2l {

// The whole run of rci2prc --format epub --book FILE: the recipe files are
// gathered, loaded and reported as for a PalmDoc book (GatherBookFiles,
// LoadBookRecipes), each laid out on its loading thread, and the EPUB
// cookbook is written through the safe writer with the title as given
// (UTF-8) and the identifier of the loaded files' bytes in book order.
// Nothing is written when no recipe is left (a line says so), when FILE is
// one of its inputs, when the book cannot be built or written (a failure
// line), or once stop is set. Returns true when the book was written.
bool RunEpubBook(const std::vector<std::string>& paths, const std::string& book_path,
                 const std::string& title, unsigned jobs, Reporter& reporter, const Clock& clock,
                 const std::atomic<bool>& stop);

}  // namespace m2l
