#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace m2l {

// The longest folder or entry name we write, in characters: Nextcloud
// Cookbook cuts a recipe's name there.
inline constexpr std::size_t kMaxArchiveNameCharacters = 100;

// A recipe's name as a folder or entry name that the importers take: the
// characters Nextcloud Cookbook replaces (/ : ? ! " ' | & ^ #), those of
// regular expressions (an importer finds the photograph by a pattern built
// from the folder's name) and the backslash become "_", ASCII spaces at
// either end go, and the name is cut to kMaxArchiveNameCharacters, never
// inside a character. name is valid UTF-8 and not blank.
std::string SafeArchiveName(std::string_view name);

// Gives each recipe of one archive a name of its own, in the order asked:
// the safe name, or, when an earlier recipe holds it, the safe name cut so
// that " 2", " 3", ... fits within kMaxArchiveNameCharacters. Names that differ
// only in ASCII letter case, full-width against half-width ASCII or katakana
// against hiragana count as the same, as on a file system that ignores case
// and in an importer that keys recipes by a transliterated name.
class UniqueArchiveNames {
 public:
  std::string Take(std::string_view name);

 private:
  std::unordered_set<std::string> taken_;              // folded names
  std::unordered_map<std::string, std::size_t> next_;  // folded safe name: next suffix to try
};

}  // namespace m2l
