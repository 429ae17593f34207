// EPUBs built by the core, unpacked again: the archive's layout, the texts
// against the recipe's PalmDoc sections, the images against the JPEG bytes,
// metadata, navigation, books, and the same bytes in any time zone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "EpubTestSupport.h"
#include "OddRecipes.h"
#include "compose/RecipeText.h"
#include "epub/EpubConversion.h"
#include "epub/EpubPackage.h"
#include "platform/BlankText.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RciWriter.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
const std::string kId = "urn:uuid:00000000-0000-5000-8000-000000000000";

// A ZIP header's time and date fields, little-endian, in MS-DOS form.
std::string DosBytes(int hour, int minute, int second, int year, int month, int day) {
  unsigned time = static_cast<unsigned>(hour << 11 | minute << 5 | second / 2);
  unsigned date = static_cast<unsigned>((year - 1980) << 9 | month << 5 | day);
  return {static_cast<char>(time & 0xFF), static_cast<char>(time >> 8),
          static_cast<char>(date & 0xFF), static_cast<char>(date >> 8)};
}

// The lines of a PalmDoc section text as UTF-8.
std::vector<std::string> Lines(const std::string& sjis) {
  std::vector<std::string> lines;
  std::string text = SjisToUtf8(sjis);
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Ordinary digits for the full-width ones, and a point between two digits.
std::string AsciiDigits(std::string line) {
  const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  for (int d = 0; d <= 9; ++d) {
    for (std::size_t at; (at = line.find(digits[d])) != std::string::npos;)
      line.replace(at, std::string_view(digits[d]).size(), 1, static_cast<char>('0' + d));
  }
  for (std::size_t at = 0; (at = line.find("．", at)) != std::string::npos; ++at) {
    if (at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1])) && at + 3 < line.size() &&
        std::isdigit(static_cast<unsigned char>(line[at + 3])))
      line.replace(at, 3, ".");
  }
  return line;
}

// What each section of the content document must read: the PalmDoc section
// text line by line, with exactly the differences of the phone's layout.
// Each section's heading is its first line (the dish information gets its
// title), without the empty line that follows it there; a dish information
// line whose value is blank is left out, and its numbers and the servings
// are in ordinary digits; a material row with neither name nor amount, an
// empty condiment title, a blank step are left out, each condiment of a
// group is a line of its own, and a step's number is the list's (not in the
// text); a section with nothing under its heading is left out.
std::map<std::string, std::vector<std::string>> ExpectedSections(const TRecipeManagement& r) {
  std::map<std::string, std::vector<std::string>> sections;

  std::vector<std::string> dish = {"料理情報"};
  for (const std::string& line : Lines(BuildDishInfoText(r))) {
    bool blank_value = false;
    for (std::string_view label : {"料理名：", "キャッチフレーズ：", "ジャンル：", "製作者："})
      if (line.starts_with(label) && IsBlankUtf8(std::string_view(line).substr(label.size())))
        blank_value = true;
    bool number = false;
    for (std::string_view label : {"材料費：", "調理時間：", "カロリー："})
      if (line.starts_with(label)) number = true;
    if (!blank_value) dish.push_back(number ? AsciiDigits(line) : line);
  }
  sections["dish-info"] = dish;

  std::vector<std::string> palm = Lines(BuildMaterialsText(r));
  std::vector<std::string> materials = {AsciiDigits(palm[0])};
  std::size_t plain = 0;
  for (std::int32_t i = 0; i < r.Materials.Count(); ++i)
    if (r.Materials.Items(i).Kind == 1) ++plain;
  for (std::size_t i = 2; i < 2 + plain; ++i)
    if (palm[i] != "…") materials.push_back(palm[i]);
  for (std::size_t i = 2 + plain; i + 1 < palm.size(); i += 2) {
    if (!IsBlankUtf8(palm[i])) materials.push_back(palm[i]);
    std::string list = palm[i + 1].substr(3, palm[i + 1].size() - 6);  // inside "（" "）"
    std::size_t from = 0;
    for (std::size_t at; !list.empty(); from = at + 3) {
      at = list.find(" , ", from);
      if (list.substr(from, at - from) != "…") materials.push_back(list.substr(from, at - from));
      if (at == std::string::npos) break;
    }
  }
  sections["materials"] = materials;

  std::vector<std::string> steps = {"作り方"};
  std::vector<std::string> palm_steps = Lines(BuildStepsText(r));
  for (std::size_t i = 2; i < palm_steps.size(); ++i) {
    std::string line = palm_steps[i];
    if (line.starts_with("（")) {
      line = line.substr(line.find("） ") + std::string_view("） ").size());
      if (line.empty()) continue;
    }
    steps.push_back(line);
  }
  sections["steps"] = steps;

  if (r.AdditionalInfo.Count() > 0) {
    std::vector<std::string> extra = Lines(BuildAdditionalInfoText(r));
    extra.erase(extra.begin() + 1, extra.begin() + std::min<std::size_t>(2, extra.size()));
    sections["additional-info"] = extra;
  }
  std::erase_if(sections, [](const auto& s) { return s.second.size() <= 1; });
  return sections;
}

class EpubPublicationTest : public ::testing::Test {
 protected:
  // Loads a recipe file; the recipe lives as long as the test.
  const TRecipeManagement& Load(const std::string& path) {
    recipes_.push_back(std::make_unique<TRecipeManagement>());
    EXPECT_TRUE(recipes_.back()->LoadFromFile(path)) << path;
    return *recipes_.back();
  }
  const TRecipeManagement& Load(const EpubFixture& f) {
    return Load(scratch_.Write(f.file, f.bytes));
  }

  ScratchDir scratch_;
  std::vector<std::unique_ptr<TRecipeManagement>> recipes_;
};

TEST_F(EpubPublicationTest, ArchiveStartsWithTheStoredMimetypeAndHoldsFilesInFixedOrder) {
  EpubFixture full = FullRecipe();
  std::string epub = BuildRecipeEpub(Load(full), full.file, kId, kEpoch);

  // The local header of the first entry: signature, stored, the name
  // "mimetype", no extra field, then the media type itself (offsets of the
  // ZIP format: method at 8, name length at 26, extra length at 28, name at 30).
  ASSERT_GT(epub.size(), 58u);
  EXPECT_EQ(epub.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(epub.substr(8, 2), std::string("\0\0", 2));
  EXPECT_EQ(epub.substr(26, 4), std::string("\x08\0\0\0", 4));
  EXPECT_EQ(epub.substr(30, 28), "mimetypeapplication/epub+zip");

  std::vector<ZipEntry> entries = ReadZip(epub);
  std::vector<std::string> names;
  for (const ZipEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml",
                                             "EPUB/package.opf", "EPUB/nav.xhtml", "EPUB/style.css",
                                             "EPUB/r0001.xhtml", "EPUB/images/r0001-dish.jpg",
                                             "EPUB/images/r0001-maker.jpg"}));
  for (const ZipEntry& e : entries) EXPECT_EQ(e.method, ZIP_CM_STORE) << e.name;
  // The photographs are the file's JPEG bytes, unchanged.
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[6].data, full.dish_jpeg);
  EXPECT_EQ(entries[7].data, full.maker_jpeg);
  EXPECT_EQ(AttributeValues(entries[1].data, "rootfile", "full-path"),
            std::vector<std::string>{"EPUB/package.opf"});
}

TEST_F(EpubPublicationTest, ContentShowsThePalmDocSectionsWithTheSameLabelsAndValues) {
  std::vector<std::string> files = ExampleFiles();
  ASSERT_FALSE(files.empty());
  files.push_back(scratch_.Write("full.rci", FullRecipe().bytes));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const TRecipeManagement& recipe = Load(file);
    std::vector<ZipEntry> entries = ReadZip(BuildRecipeEpub(recipe, file, kId, kEpoch));
    const ZipEntry* content = FindEntry(entries, "EPUB/r0001.xhtml");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(SectionLines(content->data), ExpectedSections(recipe));

    // The navigation and the page's own table list the sections it shows,
    // under their titles, in order; the reading begins at the recipe.
    const ZipEntry* nav = FindEntry(entries, "EPUB/nav.xhtml");
    ASSERT_NE(nav, nullptr);
    std::vector<NavLink> toc;
    std::vector<std::string> table;
    const std::pair<const char*, const char*> titles[] = {{"dish-info", "料理情報"},
                                                          {"materials", "材料"},
                                                          {"steps", "作り方"},
                                                          {"additional-info", "追加情報"}};
    for (const auto& [id, title] : titles) {
      if (!ExpectedSections(recipe).contains(id)) continue;
      toc.push_back({title, "r0001.xhtml#" + std::string(id), 1, ""});
      table.push_back("#" + std::string(id));
    }
    EXPECT_EQ(NavLinks(nav->data, "toc"), toc);
    EXPECT_EQ(AttributeValues(content->data, "a", "href"), table);
    EXPECT_EQ(NavLinks(nav->data, "landmarks"),
              (std::vector<NavLink>{{"本文", "r0001.xhtml", 1, "bodymatter"}}));
    EXPECT_EQ(AttributeValues(nav->data, "nav", "role"), std::vector<std::string>{"doc-toc"});
  }
}

TEST_F(EpubPublicationTest, MetadataNamesTheDishTheAuthorAndTheCover) {
  EpubFixture full = FullRecipe();
  std::vector<ZipEntry> entries = ReadZip(BuildRecipeEpub(Load(full), full.file, kId, kEpoch));
  const ZipEntry* opf = FindEntry(entries, "EPUB/package.opf");
  ASSERT_NE(opf, nullptr);
  EXPECT_EQ(ElementTexts(opf->data, "title"), std::vector<std::string>{"鶏の照り焼き"});
  EXPECT_EQ(ElementTexts(opf->data, "creator"), std::vector<std::string>{"佐藤花子"});
  EXPECT_EQ(ElementTexts(opf->data, "language"), std::vector<std::string>{"ja"});
  EXPECT_EQ(ElementTexts(opf->data, "identifier"), std::vector<std::string>{kId});
  EXPECT_EQ(ElementTexts(opf->data, "meta").front(), "2023-11-14T22:13:20Z");
  EXPECT_EQ(AttributeValues(opf->data, "item", "properties"),
            (std::vector<std::string>{"nav", "cover-image"}));
  EXPECT_EQ(AttributeValues(opf->data, "item", "href")[3], "images/r0001-dish.jpg");

  const ZipEntry* content = FindEntry(entries, "EPUB/r0001.xhtml");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(AttributeValues(content->data, "img", "src"),
            (std::vector<std::string>{"images/r0001-dish.jpg", "images/r0001-maker.jpg"}));
  // The text alternatives say what each photograph is; the heading beside
  // it names the dish, the author's line the author.
  EXPECT_EQ(AttributeValues(content->data, "img", "alt"),
            (std::vector<std::string>{"料理の写真", "製作者の写真"}));
  EXPECT_EQ(AttributeValues(content->data, "img", "width"), (std::vector<std::string>{"96", "24"}));
}

// The package says how the publication can be read: visual access only
// where there are photographs, and then their text alternatives; text is
// enough either way; no hazards; a summary; no conformance claim.
TEST_F(EpubPublicationTest, PackageDescribesItsAccessibility) {
  const std::vector<std::pair<std::string, std::string>> common = {
      {"schema:accessModeSufficient", "textual"},
      {"schema:accessibilityFeature", "structuralNavigation"},
      {"schema:accessibilityFeature", "tableOfContents"},
      {"schema:accessibilityFeature", "readingOrder"},
      {"schema:accessibilityHazard", "none"}};
  const struct {
    EpubFixture recipe;
    bool photographs;
  } cases[] = {{FullRecipe(), true}, {EpubFixture{"empty.rci", BuildRciFile({}), "", ""}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recipe.file);
    std::vector<ZipEntry> entries =
        ReadZip(BuildRecipeEpub(Load(c.recipe), c.recipe.file, kId, kEpoch));
    const ZipEntry* opf = FindEntry(entries, "EPUB/package.opf");
    ASSERT_NE(opf, nullptr);
    std::vector<std::string> properties = AttributeValues(opf->data, "meta", "property");
    std::vector<std::string> values = ElementTexts(opf->data, "meta");
    std::multimap<std::string, std::string> meta;
    for (std::size_t i = 0; i < properties.size(); ++i) meta.emplace(properties[i], values[i]);
    auto values_of = [&meta](const std::string& property) {
      std::vector<std::string> out;
      for (auto [it, end] = meta.equal_range(property); it != end; ++it) out.push_back(it->second);
      return out;
    };
    for (const auto& [property, value] : common) {
      std::vector<std::string> got = values_of(property);
      EXPECT_NE(std::find(got.begin(), got.end(), value), got.end()) << property << " " << value;
    }
    const std::vector<std::string> modes = c.photographs
                                               ? std::vector<std::string>{"textual", "visual"}
                                               : std::vector<std::string>{"textual"};
    EXPECT_EQ(values_of("schema:accessMode"), modes);
    std::vector<std::string> features = values_of("schema:accessibilityFeature");
    EXPECT_EQ(std::count(features.begin(), features.end(), "alternativeText"), c.photographs);
    ASSERT_EQ(values_of("schema:accessibilitySummary").size(), 1u);
    EXPECT_NE(values_of("schema:accessibilitySummary")[0].find("文字で読めます"),
              std::string::npos);
    EXPECT_EQ(c.photographs, values_of("schema:accessibilitySummary")[0].find("代替テキスト") !=
                                 std::string::npos);
    EXPECT_TRUE(values_of("dcterms:conformsTo").empty());
  }
}

TEST_F(EpubPublicationTest, TitleFallsBackToTheFileNameAndBlankAuthorsAreNoCreators) {
  const struct {
    const char* dish;
    const char* path;
    const char* title;
  } cases[] = {
      {"", "/x/y/ぶた汁.v2.rci", "ぶた汁.v2"},
      {" \r\n ", "z.rci", "z"},
      {"", ".rci", "（名前なし）"},
      {"", "noext", "noext"},
      {"　\x7f　", "/x/カレー.rci", "カレー"},
      {"　", "/x/　 .rci", "（名前なし）"},
      {"", "/x/\t.rci", "（名前なし）"},
      {"\r\n 肉\r\nじゃが ", "a.rci", "肉 じゃが"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RciRecipe r;
    r.DishName = Sjis(c.dish);
    r.AuthorFlag = 1;
    r.AuthorName = " \t";
    const TRecipeManagement& recipe = Load(EpubFixture{"t.rci", BuildRciFile(r), "", ""});
    std::vector<ZipEntry> entries = ReadZip(BuildRecipeEpub(recipe, c.path, kId, kEpoch));
    const ZipEntry* opf = FindEntry(entries, "EPUB/package.opf");
    ASSERT_NE(opf, nullptr);
    EXPECT_EQ(ElementTexts(opf->data, "title"), std::vector<std::string>{c.title});
    EXPECT_TRUE(ElementTexts(opf->data, "creator").empty());
  }
}

TEST_F(EpubPublicationTest, BookHasADocumentAndANavigationEntryPerDishInBookOrder) {
  std::vector<EpubFixture> odd = OddRecipes();
  std::vector<EpubBookRecipe> book;
  // No photograph, then the grayscale one: the cover is the second dish's.
  // One recipe is loaded again for each file, as a book's loading threads
  // do, so the parts must not point into it.
  TRecipeManagement recipe;
  for (const char* name :
       {"empty.rci", "grayscale.rci", "cmyk.rci", "markup.rci", "teriyaki.rci", "cmyk.rci"}) {
    auto it = std::find_if(odd.begin(), odd.end(), [&](const auto& f) { return f.file == name; });
    ASSERT_NE(it, odd.end());
    ASSERT_TRUE(recipe.LoadFromFile(scratch_.Write(it->file, it->bytes)));
    book.push_back(MakeEpubBookRecipe(recipe, it->file));
  }
  recipe.Clear();
  std::string epub = BuildBookEpub(book, "私の&レシピ集", kId, kEpoch);
  EXPECT_EQ(epub.substr(30, 28), "mimetypeapplication/epub+zip");
  std::vector<ZipEntry> entries = ReadZip(epub);
  // A book's text is deflated; the mimetype and the photographs are stored.
  for (const ZipEntry& e : entries) {
    bool stored = e.name == "mimetype" || e.name.ends_with(".jpg");
    EXPECT_EQ(e.method, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << e.name;
  }
  const ZipEntry* opf = FindEntry(entries, "EPUB/package.opf");
  const ZipEntry* nav = FindEntry(entries, "EPUB/nav.xhtml");
  ASSERT_TRUE(opf && nav);
  EXPECT_EQ(ElementTexts(opf->data, "title"), std::vector<std::string>{"私の&レシピ集"});
  // Each distinct author once, in book order.
  EXPECT_EQ(ElementTexts(opf->data, "creator"),
            (std::vector<std::string>{"印刷所", "<script>&amp;</p>\"'<![CDATA[", "佐藤花子"}));
  EXPECT_EQ(AttributeValues(opf->data, "itemref", "idref"),
            (std::vector<std::string>{"r0001", "r0002", "r0003", "r0004", "r0005", "r0006"}));
  std::vector<std::string> covers;
  for (std::string& p : AttributeValues(opf->data, "item", "properties"))
    if (p == "cover-image") covers.push_back(p);
  EXPECT_EQ(covers.size(), 1u);
  EXPECT_NE(opf->data.find("href=\"images/r0002-dish.jpg\" media-type=\"image/jpeg\" "
                           "properties=\"cover-image\""),
            std::string::npos);

  // The dishes only, one level, in book order; the reading begins at the
  // first.
  std::vector<NavLink> toc = NavLinks(nav->data, "toc");
  ASSERT_EQ(toc.size(), 6u);
  EXPECT_EQ(toc[0], (NavLink{"empty", "r0001.xhtml", 1, ""}));  // no dish name: the file's
  EXPECT_EQ(toc[2], (NavLink{"印刷用", "r0003.xhtml", 1, ""}));
  EXPECT_EQ(toc[5], (NavLink{"印刷用", "r0006.xhtml", 1, ""}));
  EXPECT_EQ(NavLinks(nav->data, "landmarks"),
            (std::vector<NavLink>{{"本文", "r0001.xhtml", 1, "bodymatter"}}));

  // Every document and image is there, the images as the files hold them.
  const ZipEntry* cmyk = FindEntry(entries, "EPUB/images/r0006-maker.jpg");
  ASSERT_NE(cmyk, nullptr);
  auto it =
      std::find_if(odd.begin(), odd.end(), [](const auto& f) { return f.file == "cmyk.rci"; });
  EXPECT_EQ(cmyk->data, it->maker_jpeg);
  EXPECT_NE(FindEntry(entries, "EPUB/r0006.xhtml"), nullptr);

  std::vector<EpubBookRecipe> none;
  EXPECT_THROW(BuildBookEpub(none, "レシピ集", kId, kEpoch), Exception);
}

// By genre, each genre's name opens at its first dish and holds its dishes;
// every genre outside the table is one 「ジャンルなし」. A dish whose page
// shows no section keeps its entry.
TEST_F(EpubPublicationTest, BookNavigationByGenreNestsTheDishesUnderTheirGenres) {
  const std::pair<const char*, std::uint8_t> dishes[] = {
      {"豚の角煮", 0}, {"", 0}, {"青菜のおひたし", 3}, {"白玉", 12}, {"謎", 13}, {"不明", 200}};
  std::vector<EpubBookRecipe> book;
  TRecipeManagement recipe;
  for (const auto& [dish, genre] : dishes) {
    RciRecipe r;
    r.DishName = Sjis(dish);
    r.Genre = genre;
    ASSERT_TRUE(recipe.LoadFromFile(scratch_.Write("empty.rci", BuildRciFile(r))));
    book.push_back(MakeEpubBookRecipe(recipe, "empty.rci"));
  }
  std::vector<ZipEntry> entries =
      ReadZip(BuildBookEpub(book, "レシピ集", kId, kEpoch, BookNavigation::kDishesByGenre));
  const ZipEntry* nav = FindEntry(entries, "EPUB/nav.xhtml");
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(NavLinks(nav->data, "toc"), (std::vector<NavLink>{
                                            {"肉", "r0001.xhtml", 1, ""},
                                            {"豚の角煮", "r0001.xhtml", 2, ""},
                                            {"empty", "r0002.xhtml", 2, ""},
                                            {"野菜", "r0003.xhtml", 1, ""},
                                            {"青菜のおひたし", "r0003.xhtml", 2, ""},
                                            {"その他", "r0004.xhtml", 1, ""},
                                            {"白玉", "r0004.xhtml", 2, ""},
                                            {"ジャンルなし", "r0005.xhtml", 1, ""},
                                            {"謎", "r0005.xhtml", 2, ""},
                                            {"不明", "r0006.xhtml", 2, ""},
                                        }));
}

// A phone's page shows no label without a value and no heading without
// content, the dish information's numbers in ordinary digits, and steps
// numbered as the PalmDoc document numbers them.
TEST_F(EpubPublicationTest, PageLeavesOutEmptyLabelsAndSectionsAndShowsOrdinaryDigits) {
  RciRecipe numbers;
  numbers.DishName = Sjis("数");
  numbers.CostFlag = 0, numbers.Cost = 800;
  numbers.CookingTimeFlag = 0, numbers.CookingMinutes = 90;
  numbers.CalorieFlag = 0, numbers.Calories = 540;
  numbers.Servings = 3;
  numbers.Entries = {Material(Sjis("鶏もも肉"), Sjis("２枚")), Material(" ", "")};
  RciRecipe in_steps = numbers;
  in_steps.WriteExtension = false;
  in_steps.CookingTimeIndex = 8;
  RciRecipe blank;
  blank.Genre = 255;
  blank.Servings = 255;
  blank.DishName = "  ";
  blank.CatchPhrase = Sjis("　\t　");
  blank.AuthorFlag = 1;
  blank.Entries = {Material("", ""), CondimentGroup(" ", {}, {})};
  blank.Steps = {{" "}, {""}};
  blank.AdditionalFlag = 1;
  blank.Additional = {"\r\n \r\n"};
  RciRecipe steps;
  steps.Genre = 255;
  steps.Servings = 255;
  steps.Steps = {{Sjis("切る")}, {"\r\n"}, {" "}, {Sjis("煮る")}, {Sjis("盛る")}};
  steps.Entries = {CondimentGroup("", {Sjis("塩")}, {Sjis("少々")})};

  const struct {
    const char* name;
    RciRecipe recipe;
    std::map<std::string, std::vector<std::string>> sections;
    std::vector<std::string> step_values;  // the li elements' value attributes
    std::vector<NavLink> toc;
  } cases[] = {
      {"numbers",
       numbers,
       {{"dish-info",
         {"料理情報", "料理名：数", "ジャンル：肉", "材料費：800円", "調理時間：90分",
          "カロリー：540ｋｃａｌ"}},
        {"materials", {"材料（4人分）", "鶏もも肉…２枚"}}},
       {},
       {{"料理情報", "r0001.xhtml#dish-info", 1, ""}, {"材料", "r0001.xhtml#materials", 1, ""}}},
      {"time in steps",
       in_steps,
       {{"dish-info",
         {"料理情報", "料理名：数", "ジャンル：肉", "材料費：800円", "調理時間：1.5時間"}},
        {"materials", {"材料（4人分）", "鶏もも肉…２枚"}}},
       {},
       {{"料理情報", "r0001.xhtml#dish-info", 1, ""}, {"材料", "r0001.xhtml#materials", 1, ""}}},
      // Nothing to show: the navigation reaches the page by its title.
      {"blank", blank, {}, {}, {{"blank", "r0001.xhtml", 1, ""}}},
      {"steps",
       steps,
       {{"materials", {"材料", "塩…少々"}}, {"steps", {"作り方", "切る", "煮る", "盛る"}}},
       {"4"},
       {{"材料", "r0001.xhtml#materials", 1, ""}, {"作り方", "r0001.xhtml#steps", 1, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecipeManagement& recipe =
        Load(EpubFixture{std::string(c.name) + ".rci", BuildRciFile(c.recipe), "", ""});
    std::vector<ZipEntry> entries = ReadZip(BuildRecipeEpub(recipe, "blank.rci", kId, kEpoch));
    const ZipEntry* content = FindEntry(entries, "EPUB/r0001.xhtml");
    const ZipEntry* nav = FindEntry(entries, "EPUB/nav.xhtml");
    ASSERT_TRUE(content && nav);
    EXPECT_EQ(SectionLines(content->data), c.sections);
    EXPECT_EQ(AttributeValues(content->data, "li", "value"), c.step_values);
    EXPECT_EQ(NavLinks(nav->data, "toc"), c.toc);
    EXPECT_EQ(ElementTexts(content->data, "h2").size(), c.sections.size());
  }
}

// A book holds each photograph once: its parts share the loaded bytes, and
// the archive written to a file is the one built in memory.
TEST_F(EpubPublicationTest, BookSharesTheLoadedPhotographsAndWritesTheSameArchiveToAFile) {
  const EpubFixture full = FullRecipe();
  TRecipeManagement recipe;
  ASSERT_TRUE(recipe.LoadFromFile(scratch_.Write(full.file, full.bytes)));
  std::vector<EpubBookRecipe> book;
  book.push_back(MakeEpubBookRecipe(recipe, full.file));
  const std::vector<EpubImage>& images = book.front().page.document.images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].jpeg.data(), recipe.DishPhoto.Jpeg.data()) << "a copy of the photograph";
  EXPECT_EQ(images[1].jpeg.data(), recipe.Maker.Photo.Jpeg.data()) << "a copy of the photograph";
  recipe.Clear();  // the worker's recipe loads its next file
  EXPECT_EQ(images[0].jpeg, full.dish_jpeg);

  const EpubPublication publication = BookPublication(book, "レシピ集", kId, kEpoch);
  const std::string path = (scratch_.Path() / "book.epub").string();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    WriteEpubArchive(publication, fd);
    ::close(fd);
  }
  EXPECT_EQ(ReadFileBytes(path), BuildEpubArchive(publication));

  // A write that fails (a file-size limit of 1 KB, below the archive's size) is a
  // write error with the system's reason.
  ChildSetup limit;
  limit.file_size_limit = 1024;
  const ChildResult limited = RunChild(limit, [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    try {
      WriteEpubArchive(publication, fd);
    } catch (const EWriteError& error) {
      return std::string(error.what()) + " (" + error.Reason() + ")";
    }
    return std::string("written");
  });
  EXPECT_EQ(limited.out, "ストリームへの書き込みエラー (File too large)");
}

// Readers key their libraries on the identifier: each publication has its
// own, and the same inputs give the same one.
TEST_F(EpubPublicationTest, IdentifiersAreUniquePerPublicationAndStableForTheSameInputs) {
  RciRecipe a;
  a.DishName = Sjis("肉じゃが");
  RciRecipe b;
  b.DishName = Sjis("豚汁");
  const std::string a_file = BuildRciFile(a);
  const std::string b_file = BuildRciFile(b);
  const TRecipeManagement& ra = Load(scratch_.Write("a.rci", a_file));
  const TRecipeManagement& rb = Load(scratch_.Write("b.rci", b_file));
  // A valid recipe whose trailing bytes are another recipe file.
  const TRecipeManagement& rab = Load(scratch_.Write("ab.rci", a_file + b_file));
  const auto book = [](std::string_view title, std::vector<const TRecipeManagement*> recipes) {
    std::vector<EpubBookRecipe> parts;
    for (const TRecipeManagement* recipe : recipes)
      parts.push_back(MakeEpubBookRecipe(*recipe, "x.rci"));
    return BookIdentifier(title, parts);
  };
  const struct {
    const char* name;
    std::string identifier;
  } distinct[] = {
      {"recipe a", RecipeIdentifier(ra)},
      {"recipe b", RecipeIdentifier(rb)},
      {"book of a", book("レシピ集", {&ra})},
      {"book of a, another title", book("家のごはん", {&ra})},
      {"book of a and b", book("レシピ集", {&ra, &rb})},
      {"book of b and a", book("レシピ集", {&rb, &ra})},
  };
  for (const auto& one : distinct) {
    EXPECT_TRUE(one.identifier.starts_with("urn:uuid:")) << one.name;
    EXPECT_EQ(one.identifier[23], '5') << one.name << ": version 5";
    for (const auto& other : distinct) {
      if (&one != &other) {
        EXPECT_NE(one.identifier, other.identifier) << one.name << ", " << other.name;
      }
    }
  }
  // The concatenation loads as a alone and is the same publication.
  EXPECT_EQ(RecipeIdentifier(rab), RecipeIdentifier(ra));
  EXPECT_EQ(book("レシピ集", {&ra, &rb}), book("レシピ集", {&rab, &rb}));
}

// Entry times are the publication's time in UTC, whatever the zone.
TEST_F(EpubPublicationTest, SameInputGivesTheSameBytesInAnyTimeZone) {
  EpubFixture full = FullRecipe();
  const TRecipeManagement& recipe = Load(full);
  std::vector<std::string> built;
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
    const ScopedTimeZone in_zone(zone);
    built.push_back(BuildRecipeEpub(recipe, full.file, kId, kEpoch));
  }
  EXPECT_EQ(built[0], built[1]);
  EXPECT_EQ(built[0], built[2]);
  // DOS time and date of the first entry: 22:13:20, 2023-11-14.
  EXPECT_EQ(built[0].substr(10, 4), DosBytes(22, 13, 20, 2023, 11, 14));
}

// The outputs' dates run from 1970 to the end of 9999, the years of a
// four-digit date; the archive's entries keep MS-DOS times within their own
// years, 1980 to 2107. A time beyond the range is refused, never written.
TEST_F(EpubPublicationTest, DatesFromTheFirstSecondOf1970ToTheLastOf9999) {
  const EpubFixture full = FullRecipe();
  const TRecipeManagement& recipe = Load(full);
  const struct {
    std::time_t t;
    const char* modified;  // nullptr: refused
    std::string dos;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z", DosBytes(0, 0, 0, 1980, 1, 1)},
      {kEpoch, "2023-11-14T22:13:20Z", DosBytes(22, 13, 20, 2023, 11, 14)},
      {kLastOutputTime, "9999-12-31T23:59:59Z", DosBytes(23, 59, 58, 2107, 12, 31)},
      {kLastOutputTime + 1, nullptr, ""},
      {std::numeric_limits<std::time_t>::max(), nullptr, ""},
      {-1, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    if (c.modified == nullptr) {
      EXPECT_THROW(BuildRecipeEpub(recipe, full.file, kId, c.t), Exception);
      continue;
    }
    const std::string built = BuildRecipeEpub(recipe, full.file, kId, c.t);
    EXPECT_EQ(built.substr(10, 4), c.dos);
    const std::vector<ZipEntry> entries = ReadZip(built);
    const ZipEntry* opf = FindEntry(entries, "EPUB/package.opf");
    ASSERT_NE(opf, nullptr);
    EXPECT_NE(opf->data.find(std::string("<meta property=\"dcterms:modified\">") + c.modified +
                             "</meta>"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace m2l::test
