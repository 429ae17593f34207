/*
 * Checks how a list of titled sections becomes one numbered text, in two forms: BuildIndexedText
 * with CR LF and BuildStoredText with LF. A text starts with a signature holding the section
 * count, goes on with one index line per section and ends with the bodies. The builders store the
 * line where a body starts in its entry's FirstLine, so the tests build first and read the numbers
 * afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ComposeTestSupport.h"
#include "compose/IndexListClass.h"
#include "platform/Errors.h"
#include "tests/support/StoredText.h"

namespace m2l {
namespace {

using test::SjisLines;

// Appends an entry with the given title and items (UTF-8).
void AddEntry(TLektoIndexList& list, std::string_view title,
              std::initializer_list<std::string_view> items) {
  TLektoIndexRec& entry = list.Add();
  entry.Title = Sjis(title);
  for (std::string_view item : items) entry.Lines.Add(Sjis(item));
}

// The line numbers last stored by a builder; an entry that has not been through one still has 0.
std::vector<std::int32_t> FirstLines(const TLektoIndexList& list) {
  std::vector<std::int32_t> lines;
  for (std::int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Items(i).FirstLine);
  return lines;
}

TEST(IndexListTest, AddAppendsEmptyEntriesAndItemsChecksTheIndex) {
  TLektoIndexList list;
  EXPECT_EQ(list.Count(), 0);
  TLektoIndexRec& first = list.Add();
  first.Title = "a";
  TLektoIndexRec& second = list.Add();
  EXPECT_EQ(list.Count(), 2);
  // Compares addresses: the reference taken before the second Add must still name the stored
  // entry, so adding may not move entries.
  EXPECT_EQ(&list.Items(0), &first);
  EXPECT_EQ(&list.Items(1), &second);
  EXPECT_EQ(second.FirstLine, 0);
  EXPECT_EQ(second.Title, "");
  EXPECT_EQ(second.Lines.Count(), 0);

  // Two entries make 0 and 1 the valid indexes; -1 and 2 lie just outside, and the error has to
  // carry the index asked for.
  for (std::int32_t bad : {-1, 2}) {
    try {
      list.Items(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Index(), bad);
    }
  }
}

// The one-pass stored text is BuildIndexedText's text with its CR LF pairs
// turned into LF, with the same numbers, also for items and titles that
// hold line breaks of their own (which the string list keeps when added).
TEST(IndexListTest, StoredTextIsTheIndexedTextWithLfLineEnds) {
  const std::vector<std::vector<std::string>> sections = {
      {},
      {""},
      {" ", "\t"},
      {"a"},
      {"\r", "x\r", "\ny", "\r\n"},
      {"  lead", "", "", "trail  "},
      {std::string("n\0ul", 4), "\r\r\n"},
      std::vector<std::string>(5000, "line of text"),
  };
  // Runs over growing prefixes, from no section up to all eight, so a difference shows at the
  // first section that causes it.
  for (std::size_t n = 0; n <= sections.size(); ++n) {
    TLektoIndexList plain;
    TLektoIndexList stored;
    for (std::size_t i = 0; i < n; ++i) {
      for (TLektoIndexList* list : {&plain, &stored}) {
        TLektoIndexRec& entry = list->Add();
        entry.Title = i == 1 ? "title\r" : "t" + std::to_string(i);
        for (const std::string& item : sections[i]) entry.Lines.Add(item);
      }
    }
    const std::string text = BuildIndexedText(plain);
    EXPECT_EQ(BuildStoredText(stored).Text(), test::WithoutCrBeforeLf(text)) << n;
    // Each builder numbered its own list, so neither can hide a wrong number of the other.
    EXPECT_EQ(FirstLines(stored), FirstLines(plain)) << n;
  }
}

// A section whose last lines are a borrowed tail (trimmed lines joined by
// CR LF) gives the texts of one whose list holds them all.
TEST(IndexListTest, BorrowedTailGivesTheTextsOfLinesHoldingIt) {
  // The empty line after the heading lies inside the section and counts; in the second case the
  // blank lines lead the section, so it starts with the tail.
  const struct {
    std::vector<std::string> lines;
    std::string tail;
  } cases[] = {
      {{"heading", ""}, "first\r\n\r\nlast"},
      {{" ", "\t"}, "only the tail"},
      {{}, "x"},
      {{"  lead"}, "a\r\nb"},
  };
  for (const auto& c : cases) {
    std::string joined;  // the section's whole text: its lines rendered, then the tail
    for (const std::string& item : c.lines) joined += item + "\r\n";
    joined += c.tail;
    TLektoIndexList whole;
    TLektoIndexList borrowing;
    // The neighbours show a miscounted tail: the section after it would get a wrong first line.
    for (TLektoIndexList* list : {&whole, &borrowing}) list->Add().Lines.Add("before");
    whole.Add().Lines.SetText(joined);
    TLektoIndexRec& entry = borrowing.Add();
    for (const std::string& item : c.lines) entry.Lines.Add(item);
    entry.Tail = c.tail;
    for (TLektoIndexList* list : {&whole, &borrowing}) list->Add().Lines.Add("after");
    EXPECT_EQ(BuildIndexedText(borrowing), BuildIndexedText(whole)) << c.tail;
    EXPECT_EQ(BuildStoredText(borrowing).Text(), BuildStoredText(whole).Text()) << c.tail;
    EXPECT_EQ(FirstLines(borrowing), FirstLines(whole)) << c.tail;
  }
}

// Four sections of 4, 6, 5 and 3 lines.
TEST(IndexListTest, NumbersSectionsByTheLinesTheyOccupy) {
  TLektoIndexList list;
  AddEntry(list, "料理情報",
           {"料理名：肉じゃが", "キャッチフレーズ：", "ジャンル：肉", "材料費：５００円"});
  AddEntry(list, "材料",
           {"材料（２人分）", "", "牛肉…１５０ｇ", "じゃがいも…３個", "煮汁",
            "（しょうゆ…大さじ２ , 砂糖…大さじ１）"});
  AddEntry(list, "作り方", {"作り方", "", "（１） 切る", "（２） 炒める", "（３） 煮る"});
  AddEntry(list, "追加情報", {"追加情報", "", "メモ"});

  std::string text = BuildIndexedText(list);

  EXPECT_EQ(FirstLines(list), (std::vector<std::int32_t>{6, 10, 16, 21}));
  StringList lines(text);
  ASSERT_EQ(lines.Count(), 23);
  EXPECT_EQ(lines[0], "#!Lekto index 4");
  EXPECT_EQ(lines[1], Sjis("6:..料理情報"));
  EXPECT_EQ(lines[2], Sjis("10:..材料"));
  EXPECT_EQ(lines[3], Sjis("16:..作り方"));
  EXPECT_EQ(lines[4], Sjis("21:..追加情報"));
  EXPECT_EQ(lines[6 - 1], Sjis("料理名：肉じゃが"));
  EXPECT_EQ(lines[10 - 1], Sjis("材料（２人分）"));
  EXPECT_EQ(lines[16 - 1], Sjis("作り方"));
  EXPECT_EQ(lines[21 - 1], Sjis("追加情報"));
  EXPECT_EQ(lines[23 - 1], Sjis("メモ"));
  EXPECT_TRUE(text.ends_with(Sjis("メモ\r\n")));
}

TEST(IndexListTest, BlankItemsAtEitherEndAreNeitherWrittenNorCounted) {
  TLektoIndexList list;
  // Three lines remain: leading blanks go, also those before the text of the first kept line, and
  // the control byte at the end counts as blank.
  AddEntry(list, "前", {"", " \t", "  一行目", "", "三行目  ", "", "\x01"});
  AddEntry(list, "空", {});
  AddEntry(list, "白", {"  ", ""});
  AddEntry(list, "後", {"最後"});

  std::string text = BuildIndexedText(list);

  EXPECT_EQ(FirstLines(list), (std::vector<std::int32_t>{6, 9, 10, 11}));
  EXPECT_EQ(text, SjisLines("#!Lekto index 4\n"
                            "6:..前\n9:..空\n10:..白\n11:..後\n"
                            "一行目\n\n三行目\n"
                            "\n"
                            "\n"
                            "最後\n"));
}

TEST(IndexListTest, TitlesAreWrittenAsStoredAndAnEmptyListHasOnlyTheSignature) {
  TLektoIndexList empty;
  EXPECT_EQ(BuildIndexedText(empty), "#!Lekto index 0\r\n");

  TLektoIndexList list;
  AddEntry(list, " 題　", {"x"});
  EXPECT_EQ(BuildIndexedText(list), Sjis("#!Lekto index 1\r\n3:.. 題　\r\nx\r\n"));
}

TEST(IndexListTest, BuildingAgainRenumbersFromTheCurrentLines) {
  TLektoIndexList list;
  AddEntry(list, "一", {"a"});
  AddEntry(list, "二", {"b"});
  std::string first = BuildIndexedText(list);
  EXPECT_EQ(BuildIndexedText(list), first);
  EXPECT_EQ(FirstLines(list), (std::vector<std::int32_t>{4, 5}));

  // A second line in the first section moves the next one from 5 to 6; the stored numbers are
  // stale until the next build.
  list.Items(0).Lines.Add("c");
  BuildIndexedText(list);
  EXPECT_EQ(FirstLines(list), (std::vector<std::int32_t>{4, 6}));
}

}  // namespace
}  // namespace m2l
