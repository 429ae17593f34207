/*
 * Checks how recipe names become file and folder names inside an archive. SafeArchiveName handles
 * one name by itself: it replaces characters, trims spaces and cuts at 100 characters.
 * UniqueArchiveNames remembers the names it gave out and adds a number when a later one would
 * clash, so its results depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipeapps/ArchiveNames.h"

namespace m2l {
namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each unsafe character becomes its own underscore; runs are not merged. Length counts characters,
// not bytes: the mixed case keeps 25 groups of four characters, 250 bytes. Trimming also applies
// after the cut, so 99 letters and a space end as 99 letters.
TEST(ArchiveNamesTest, CharactersThatBreakImportersAreReplaced) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"Japanese kept", "肉じゃが", "肉じゃが"},
      {"Nextcloud's reserved characters", "a/b:c?d!e\"f'g|h&i^j#k", "a_b_c_d_e_f_g_h_i_j_k"},
      {"regular-expression characters", "(煮物)[1]{2}.*+$\\", "_煮物__1__2______"},
      {"star and full-width forms kept", "★特製（大盛り）", "★特製（大盛り）"},
      {"half-width katakana kept", "ﾆｸｼﾞｬｶﾞ", "ﾆｸｼﾞｬｶﾞ"},
      {"dots of a folder's own name", "..", "__"},
      {"spaces at the ends", "  カレー  ", "カレー"},
      {"100 characters kept", Repeat("あ", 100), Repeat("あ", 100)},
      {"cut at 100 characters, never inside one", Repeat("あ", 101), Repeat("あ", 100)},
      {"cut among one- to four-byte characters", Repeat("aé漢\xF0\x9F\x8D\xB2", 30),
       Repeat("aé漢\xF0\x9F\x8D\xB2", 25)},
      {"a space left at the cut goes", Repeat("x", 99) + " y", Repeat("x", 99)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafeArchiveName(c.in), c.out);
  }
}

// Names clash even when they differ only in kana type, letter case or width, yet each keeps its
// own spelling. A number already taken is skipped, and the base is shortened to make room: 98
// characters plus " 2" is 100.
TEST(ArchiveNamesTest, NamesAreMadeUniqueInTheOrderAsked) {
  const struct {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {"distinct names stay", {"カレー", "シチュー"}, {"カレー", "シチュー"}},
      {"the same name", {"カレー", "カレー", "カレー"}, {"カレー", "カレー 2", "カレー 3"}},
      {"same once made safe", {"a/b", "a:b", "a_b"}, {"a_b", "a_b 2", "a_b 3"}},
      {"katakana against hiragana", {"肉じゃが", "肉ジャガ"}, {"肉じゃが", "肉ジャガ 2"}},
      {"letter case and full-width letters",
       {"Curry", "curry", "ＣＵＲＲＹ"},
       {"Curry", "curry 2", "ＣＵＲＲＹ 3"}},
      {"a name that looks like a suffix",
       {"カレー 2", "カレー", "カレー"},
       {"カレー 2", "カレー", "カレー 3"}},
      {"the suffix fits within 100 characters",
       {Repeat("あ", 100), Repeat("あ", 100), Repeat("あ", 120)},
       {Repeat("あ", 100), Repeat("あ", 98) + " 2", Repeat("あ", 98) + " 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, since names taken in an earlier case would add suffixes here.
    UniqueArchiveNames names;
    std::vector<std::string> got;
    for (const std::string& name : c.in) got.push_back(names.Take(name));
    EXPECT_EQ(got, c.out);
  }
}

// If Take tried every suffix from 2 upwards each time, this loop would need about 200 million
// tries.
TEST(ArchiveNamesTest, ManyEqualNamesEachGetTheNextSuffix) {
  UniqueArchiveNames names;
  constexpr int kCount = 20000;
  std::string last;
  for (int i = 0; i < kCount; ++i) last = names.Take("同じ名前");
  EXPECT_EQ(last, "同じ名前 " + std::to_string(kCount));
}

}  // namespace
}  // namespace m2l
