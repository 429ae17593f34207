#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/TextPieces.h"
#include "platform/ThreadPool.h"

namespace m2l {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> items;
};

TEST(StringListTest, SetTextCutsAtEveryLineBreakAndStopsAtNul) {
  const SplitCase cases[] = {
      {"empty", "", {}},
      {"one line without break", "a", {"a"}},
      {"final break adds no item", "a\r\n", {"a"}},
      {"crlf, lone cr, lone lf", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"cr cr lf is two breaks", "a\r\r\nb", {"a", "", "b"}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
      {"nul ends the text", std::string("ab\0c\r\nd", 7), {"ab"}},
      {"nul right after a break", std::string("a\r\n\0b", 5), {"a"}},
  };
  for (const auto& c : cases) {
    StringList list(c.text);
    EXPECT_EQ(list.Items(), c.items) << c.name;
  }
}

TEST(StringListTest, TextWritesCrLfAfterEveryItem) {
  StringList list("a\rb\n\nc");
  EXPECT_EQ(list.Text(), "a\r\nb\r\n\r\nc\r\n");
  EXPECT_EQ(StringList().Text(), "");
}

TEST(StringListTest, StringsOutsideTheListRaisesWithTheIndex) {
  StringList list("a\r\nb");
  EXPECT_EQ(list[1], "b");
  try {
    list.Strings(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Index(), 2);
    EXPECT_NE(std::string(e.what()).find("2"), std::string::npos);
  }
  EXPECT_THROW(list.Strings(-1), EListError);
}

// Texts whose line breaks fall at every offset inside and across the
// eight-byte words that the line-break scan reads, among bytes that differ
// from CR and LF in one bit (0x8D, 0x8A, 0x0C, 0x0B) or are Shift-JIS.
std::vector<std::string> AwkwardTexts() {
  std::vector<std::string> texts = {
      "", "\r", "\n", "\r\n", "\n\r", "\r\r\n\n", std::string("a\0\r\nb", 5), std::string("\0", 1)};
  const std::string filler = "\x8D\x8A\x0C\x0B\x82\x4Fxy";
  for (std::size_t at = 0; at < 20; ++at) {
    for (const char* brk : {"\r", "\n", "\r\n"}) {
      std::string text;
      for (std::size_t i = 0; i < at; ++i) text += filler[i % filler.size()];
      text += brk;
      text += filler + filler;
      texts.push_back(text);
    }
  }
  return texts;
}

std::vector<std::string> SplitSlowly(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

TEST(StringListTest, SetTextMatchesAByteByByteSplit) {
  for (const std::string& text : AwkwardTexts()) {
    const StringList list(text);
    const std::vector<std::string> expected = SplitSlowly(text);
    EXPECT_EQ(list.Items(), expected) << testing::PrintToString(text);
    std::string rendered;
    for (const std::string& line : expected) rendered += line + "\r\n";
    EXPECT_EQ(list.Text(), rendered);
  }
}

// Long texts are cut into lines and converted to LF on the pool's threads
// piece by piece, with the results of one thread: line breaks of every kind
// fall on and around the pieces' ends, and a NUL byte far into the text, at
// a piece's start or in its first line still ends its lines.
TEST(StringListTest, LongTextsWorkedOnThePoolGiveTheResultsOfOneThread) {
  std::mt19937 random(7);
  const char* const pieces[] = {"\r", "\n", "\r\n", "\n\r", "\x82\xa0", "abc", "\x8D\x8A"};
  std::vector<std::string> texts;
  for (int t = 0; t < 3; ++t) {
    std::string text;
    while (text.size() < (std::size_t{3} << 20)) {
      text += pieces[random() % std::size(pieces)];
      if (random() % 4 == 0) text += std::string(random() % 200, 'y');
    }
    texts.push_back(text);
  }
  texts[1][texts[1].size() / 2] = '\0';
  texts[2] += "no break at the end";
  ThreadPool pool(4);
  // A NUL that opens a piece, and one in the first line.
  texts.push_back(texts[0]);
  texts.back()[PieceEnds(texts.back(), &pool)[1]] = '\0';
  texts.push_back(texts[0]);
  texts.back()[3] = '\0';
  for (const std::string& text : texts) {
    const StringList alone(text);
    const auto to_lf = [&](std::size_t* pairs, ThreadPool* on) {
      std::string converted(text.size(), '\0');
      converted.resize(CopyCrLfAsLf(text, converted.data(), pairs, on));
      return converted;
    };
    std::size_t alone_pairs = 0;
    const std::string alone_lf = to_lf(&alone_pairs, nullptr);
    std::size_t pairs = 0;
    EXPECT_EQ(to_lf(&pairs, &pool), alone_lf);
    EXPECT_EQ(pairs, alone_pairs);
    ASSERT_GT(PieceEnds(text, &pool).size(), 2u);
    StringList cut;
    cut.SetText(text, &pool);
    EXPECT_EQ(cut, alone);
    EXPECT_EQ(alone.Items(), SplitSlowly(text));
  }
}

// Every piece ends right after an LF or at the text's end, and without a
// pool a text is one piece.
TEST(TextPiecesTest, PiecesEndAfterLineFeedsAndCoverTheText) {
  std::string text;
  while (text.size() < (std::size_t{2} << 20)) text += "line of text\r\n\n\r";
  text += "last";
  EXPECT_EQ(PieceEnds(text, nullptr), std::vector<std::size_t>{text.size()});
  ThreadPool pool(2);
  const std::vector<std::size_t> ends = PieceEnds(text, &pool, 4096);
  EXPECT_GT(ends.size(), 2u);
  EXPECT_LE(ends.size(), 257u);
  EXPECT_EQ(ends.back(), text.size());
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    EXPECT_EQ(text[ends[i] - 1], '\n') << i;
    EXPECT_LT(ends[i], ends[i + 1]);
  }
  EXPECT_EQ(PieceEnds("short\n", &pool), std::vector<std::size_t>{6});
}

TEST(StringListTest, AddedItemsKeepTheirBytesAndTheListCopiesAndCompares) {
  StringList list;
  const std::vector<std::string> items = {"a\r", "", "\r\nb", std::string("n\0ul", 4), "end"};
  for (const std::string& item : items) list.Add(item);
  EXPECT_EQ(list.Items(), items);
  EXPECT_EQ(list.Text(), std::string("a\r\r\n\r\n\r\nb\r\nn\0ul\r\nend\r\n", 22));
  std::vector<std::string> iterated;
  for (const std::string_view item : list) iterated.emplace_back(item);
  EXPECT_EQ(iterated, items);
  const StringList copy = list;
  EXPECT_EQ(copy, list);
  StringList other;
  for (const std::string& item : items) other.Add(item + "x");
  EXPECT_FALSE(other == list);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

std::string DropCrBeforeLfSlowly(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

TEST(CopyCrLfAsLfTest, DropsEveryCrBeforeAnLfAndCountsThePairs) {
  for (const std::string& text : AwkwardTexts()) {
    std::string out(text.size(), '?');
    std::size_t pairs = 99;
    out.resize(CopyCrLfAsLf(text, out.data(), &pairs));
    EXPECT_EQ(out, DropCrBeforeLfSlowly(text)) << testing::PrintToString(text);
    EXPECT_EQ(pairs, text.size() - out.size());
  }
}

// Every text of ten bytes drawn from CR, LF and 0x8D (a byte one bit from
// CR): breaks and pairs packed several to a word and across its edge.
TEST(StringListTest, DenseLineBreaksAreCountedAsAByteByByteSplitCutsThem) {
  const char bytes[] = {'\r', '\n', '\x8D'};
  std::string text(10, ' ');
  for (int code = 0; code < 59049; ++code) {  // 3^10
    for (int i = 0, rest = code; i < 10; ++i, rest /= 3) text[i] = bytes[rest % 3];
    std::string rendered;
    for (const std::string& line : SplitSlowly(text)) rendered += line + "\r\n";
    ASSERT_EQ(StringList(text).Text(), rendered) << testing::PrintToString(text);
    std::string out(text.size(), '?');
    std::size_t pairs = 99;
    out.resize(CopyCrLfAsLf(text, out.data(), &pairs));
    ASSERT_EQ(out, DropCrBeforeLfSlowly(text)) << testing::PrintToString(text);
    ASSERT_EQ(pairs, text.size() - out.size());
  }
}

TEST(ByteBufferTest, LargeBuffersKeepTheirBytesThroughGrowthCopyAndMove) {
  ByteBuffer buffer;
  std::string expected;
  // From small to past 4 MB, by appends that grow it.
  for (std::size_t i = 0; expected.size() < (std::size_t{4} << 20) + 7; ++i) {
    const std::string piece(1 + i % 4000, static_cast<char>('a' + i % 26));
    buffer.Append(piece);
    expected += piece;
  }
  ASSERT_EQ(buffer.View(), expected);
  EXPECT_GE(buffer.Capacity(), buffer.Size());
  ByteBuffer copy = buffer;
  EXPECT_EQ(copy.View(), expected);
  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.View(), expected);
  EXPECT_EQ(buffer.Size(), 0u);
  moved.Resize(3);
  EXPECT_EQ(moved.View(), expected.substr(0, 3));
  copy = moved;
  EXPECT_EQ(copy.View(), expected.substr(0, 3));
}

TEST(TrimTest, RemovesControlBytesAndSpaceButNotFullWidthSpace) {
  EXPECT_EQ(Trim(" \t\r\nab c\x01\x20"), "ab c");
  EXPECT_EQ(Trim(std::string("\0\x1f\x20", 3)), "");
  EXPECT_EQ(Trim("\x81\x40x\x81\x40"), "\x81\x40x\x81\x40");
}

}  // namespace
}  // namespace m2l
