#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScratchFile.h"

namespace m2l::test {

// One publication that the outside checkers (epubcheck, DAISY Ace, Chromium,
// calibre) look at: a name fit for a test and how to make its EPUB bytes
// from recipe files written into a scratch folder.
struct PublicationCase {
  std::string name;
  std::function<std::string(const ScratchDir&)> build;
};

inline void PrintTo(const PublicationCase& c, std::ostream* os) { *os << c.name; }

// The dcterms:modified time of every case.
inline constexpr std::time_t kCaseEpoch = 1700000000;

// The bundled examples, the odd recipes (OddRecipes.h) and a book of them
// all, in that order.
std::vector<PublicationCase> PublicationCases();

}  // namespace m2l::test
