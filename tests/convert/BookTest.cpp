// The cookbook built in process from loaded recipes, read back through our
// decoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/Book.h"
#include "convert/Conversion.h"
#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/TestEpoch.h"
#include "tests/support/ThreadStarters.h"

namespace m2l {
namespace {

// Keeps the time given to the databases independent of when the test runs.
const FixedClock kClock{test::kTestEpoch};

// A text cut at its LF line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  // Text after the last LF is a line of its own; a text that ends in LF gives no extra empty one.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A single document's lines after its index block (signature and one line
// per section), as the writer stores them.
std::vector<std::string> BodyLines(const TRecipeManagement& recipe) {
  // Written without compression and read back through the decoder, so the line ends are the stored
  // LFs.
  std::vector<std::string> lines =
      Lines(ReadPalmDocText(BuildRecipeDatabase(recipe, false, kClock)));
  const std::string signature = "#!Lekto index ";
  EXPECT_TRUE(lines.at(0).starts_with(signature));
  const std::size_t sections = std::stoul(lines[0].substr(signature.size()));
  // Four sections mean five lines to drop: the signature and one index line for each section.
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(sections + 1));
  return lines;
}

std::vector<TRecipeManagement> LoadExamples() {
  const std::vector<std::string> files = test::ExampleFiles();
  // Sized first, so that recipes are loaded in place and keep the order of the files.
  std::vector<TRecipeManagement> recipes(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_TRUE(recipes[i].LoadFromFile(files[i])) << files[i];
  return recipes;
}

// The file every recipe of these books is taken to come from.
constexpr std::string_view kInputPath = "recipes/夕飯.rci";

std::vector<BookRecipe> BookOf(const std::vector<TRecipeManagement>& recipes) {
  std::vector<BookRecipe> book;
  for (const TRecipeManagement& recipe : recipes)
    book.push_back(MakeBookRecipe(recipe, kInputPath));
  return book;
}

// Checks the book's text against its recipes: one index line per recipe, in
// order, whose number is the line of that recipe's "料理名：" line, whose
// title is BookEntryTitle's, and the bodies, one
// after another, equal to the single documents without their index blocks.
void ExpectBookOf(const std::string& text, const std::vector<TRecipeManagement>& recipes) {
  const std::vector<std::string> lines = Lines(text);
  const std::size_t n = recipes.size();
  ASSERT_GT(lines.size(), n);
  EXPECT_EQ(lines[0], "#!Lekto index " + std::to_string(n));
  std::size_t expected_first = n + 2;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE("recipe " + std::to_string(i));
    const std::string& index_line = lines[1 + i];
    const std::size_t separator = index_line.find(":..");
    ASSERT_NE(separator, std::string::npos) << index_line;
    const std::size_t first = std::stoul(index_line.substr(0, separator));
    EXPECT_EQ(first, expected_first);
    EXPECT_EQ(index_line.substr(separator + 3), BookEntryTitle(recipes[i].DishName, kInputPath));
    ASSERT_LE(first, lines.size());
    EXPECT_TRUE(lines[first - 1].starts_with(Sjis("料理名："))) << SjisToUtf8(lines[first - 1]);
    const std::vector<std::string> body = BodyLines(recipes[i]);
    ASSERT_LE(first - 1 + body.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(
                  lines.begin() + static_cast<std::ptrdiff_t>(first - 1),
                  lines.begin() + static_cast<std::ptrdiff_t>(first - 1 + body.size())),
              body);
    expected_first += body.size();
  }
  EXPECT_EQ(expected_first - 1, lines.size()) << "nothing after the last body";
}

TEST(BookTest, BookOfTheExamplesReadsBackWithEveryIndexLineAtItsDish) {
  const std::vector<TRecipeManagement> recipes = LoadExamples();
  ASSERT_EQ(recipes.size(), 4u);
  for (bool compress : {true, false}) {
    std::vector<BookRecipe> book = BookOf(recipes);
    // Taken before the book is moved into the database; it must equal the length of the text read
    // back.
    const std::size_t stored = BookStoredLength(book);
    const std::string database =
        BuildBookDatabase(std::move(book), DefaultBookName(), compress, kClock);
    EXPECT_EQ(ReadPalmDocName(database), Sjis("レシピ集"));
    const std::string text = ReadPalmDocText(database);
    EXPECT_EQ(text.size(), stored);
    ExpectBookOf(text, recipes);
  }
}

TEST(BookTest, TextIsBuildIndexedTextOverOneEntryPerRecipe) {
  const std::vector<TRecipeManagement> recipes = LoadExamples();
  std::vector<BookRecipe> book = BookOf(recipes);
  const std::string text = BuildBookText(book);
  EXPECT_TRUE(text.ends_with("\r\n"));
  // An empty line before a dish name line would mean a gap between two recipes.
  EXPECT_EQ(text.find("\r\n\r\n" + Sjis("料理名：")), std::string::npos)
      << "nothing between two bodies";
  // The database holds exactly that text, CR LF stored as LF.
  std::string stored = text;
  DocStream stream(stored);
  // The conversion works on the stream, so the expected bytes are taken from it, after the call.
  TPalmDoc::ConvertLineEnds(stream);
  EXPECT_EQ(ReadPalmDocText(BuildBookDatabase(BookOf(recipes), "x", true, kClock)), stream.Bytes());
}

// A book of many recipes has its stored text laid out on the pool and its
// records coded there as they are written: the file is the book built on
// one thread, whatever threads start.
TEST(BookTest, BookOfManyRecipesOnThePoolIsTheBookBuiltAlone) {
  const std::vector<BookRecipe> examples = BookOf(LoadExamples());
  const auto many = [&] {
    std::vector<BookRecipe> book;
    for (int i = 0; i < 50; ++i) book.insert(book.end(), examples.begin(), examples.end());
    return book;
  };
  const std::string alone = BuildBookDatabase(many(), "x", true, kClock);
  test::ScratchDir folder;
  for (const std::size_t allowed : {4u, 1u, 0u}) {
    SCOPED_TRACE(allowed);
    ThreadPool pool(4, test::StartingOnly(allowed));
    EXPECT_EQ(BuildBookDatabase(many(), "x", true, kClock, &pool), alone);
    const std::string path = folder / "book.prc";
    BookDatabase book(many(), "x", true, kClock, &pool);
    WriteFileReplacing(path, [&](int fd) { book.WriteTo(fd); });
    EXPECT_EQ(test::ReadFileBytes(path), alone);
  }
}

struct DishNameCase {
  const char* name;
  std::string dish_name;
};

class BookDishNameTest : public ::testing::TestWithParam<DishNameCase> {};

// A dish name's control bytes: the index line stays one line, while the
// body keeps the name as the single document has it, and the numbering of
// the recipes after it follows.
TEST_P(BookDishNameTest, IndexLineStaysOneLineAndTheNumbersFollowTheBodies) {
  std::vector<TRecipeManagement> recipes = LoadExamples();
  // The second recipe changes, so the recipes after it show whether their numbers follow its new
  // line count.
  recipes[1].DishName = GetParam().dish_name;
  std::vector<BookRecipe> book = BookOf(recipes);
  const std::size_t stored = BookStoredLength(book);
  const std::string text = ReadPalmDocText(BuildBookDatabase(std::move(book), "x", true, kClock));
  // The length worked out beforehand has to cover stray line breaks in the name too.
  EXPECT_EQ(text.size(), stored);
  ExpectBookOf(text, recipes);
}

INSTANTIATE_TEST_SUITE_P(Cases, BookDishNameTest,
                         ::testing::Values(DishNameCase{"CrLf", Sjis("肉じゃが\r\n（母の味）")},
                                           DishNameCase{"LoneCrAndLf", Sjis("一\r二\n三")},
                                           DishNameCase{"TabAndEscape", Sjis("\t煮物\x1b[31m")},
                                           DishNameCase{"Empty", ""},
                                           DishNameCase{"TrailingSpaces", Sjis("汁  ")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that shows something stays as it is but for its control bytes; a
// blank one (spaces, ideographic spaces, control bytes, or nothing before a
// NUL) shows the file's name, or 「（名前なし）」.
TEST(BookTest, EntryTitleIsOneLineThatShowsSomething) {
  const struct {
    std::string dish;
    std::string path;
    std::string title;
  } cases[] = {
      {std::string("a\r\nb\0c\x1f", 7), "x.rci", "a  b c "},
      {Sjis("肉じゃが　"), "x.rci", Sjis("肉じゃが　")},
      {"", "recipes/豚汁.v2.rci", Sjis("豚汁.v2")},
      {Sjis("　 \t　"), "/a/b.rci", "b"},
      {std::string("\0"
                   "abc",
                   4),
       "b.rci", "b"},
      {"", "recipes/.rci", Sjis("（名前なし）")},
      {"", "recipes/\t\xE3\x80\x80.rci", Sjis("（名前なし）")},
      {"", "\xE3\x80\x80 .rci", Sjis("（名前なし）")},
      // No Shift-JIS form, or no UTF-8 at all: one mark each.
      {"", "カレー🍛\xff\xfe.rci", Sjis("カレー〓〓〓")},
      {"", "a\x1b[2Jb.rci", "a [2Jb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BookEntryTitle(c.dish, c.path), c.title) << SjisToUtf8(c.dish) << " " << c.path;
}

struct NameCase {
  const char* name;
  std::string title;     // UTF-8
  std::string expected;  // UTF-8
};

class BookNameTest : public ::testing::TestWithParam<NameCase> {};

// The title comes in as UTF-8, but the limit counts Shift-JIS bytes: 31 take fifteen two-byte
// characters and leave one byte unused, or fit a one-byte character and fifteen two-byte ones
// exactly.
TEST_P(BookNameTest, IsShiftJisCutToFitNeverInsideACharacter) {
  const std::string name = BookName(GetParam().title);
  EXPECT_EQ(name, Sjis(GetParam().expected));
  EXPECT_LE(name.size(), kBookNameMax);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The kana case shows the difference between the encodings: a half-width character is three bytes
// in UTF-8 and one in Shift-JIS, so 31 of them fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookNameTest,
    ::testing::Values(NameCase{"Default", "レシピ集", "レシピ集"},
                      NameCase{"AsciiWhole", Repeat("a", 31), Repeat("a", 31)},
                      NameCase{"AsciiCut", Repeat("a", 40), Repeat("a", 31)},
                      NameCase{"TwoByteCutBefore", Repeat("あ", 16), Repeat("あ", 15)},
                      NameCase{"OddOffsetFitsWhole", "a" + Repeat("あ", 15),
                               "a" + Repeat("あ", 15)},
                      NameCase{"OddOffsetCut", "a" + Repeat("あ", 16), "a" + Repeat("あ", 15)},
                      NameCase{"HalfWidthKanaOneByte", Repeat("ｶ", 33), Repeat("ｶ", 31)},
                      NameCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookTest, TitleWithoutShiftJisFormRaises) {
  // The emoji has no Shift-JIS code, and the byte in the next line is not valid UTF-8; neither may
  // be replaced by a substitute.
  EXPECT_THROW(BookName("カレー🍛"), Exception);
  EXPECT_THROW(BookName("\xff"), Exception);
}

TEST(BookTest, BookBeyondTheRecordLimitIsRefusedBeforeItsTextIsBuilt) {
  // Bodies that alone need one byte more than the records can hold.
  std::vector<BookRecipe> book(2);
  // Each body is one line of half the limit, rounded down; line ends and the index block take the
  // sum past it.
  book[0] = BookRecipe{"a", StringList(std::string(palmdoc::kMaxTextLength / 2, 'a'))};
  book[1] = BookRecipe{"b", StringList(std::string(palmdoc::kMaxTextLength / 2, 'b'))};
  EXPECT_GT(BookStoredLength(book), palmdoc::kMaxTextLength);
  try {
    BuildBookDatabase(std::move(book), "x", true, kClock);
    FAIL() << "no error";
  } catch (const ETextTooLong& error) {
    EXPECT_NE(std::string(error.what()).find("at most 32766 records"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace m2l
