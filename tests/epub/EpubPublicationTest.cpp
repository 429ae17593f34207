// EPUBs built by the core, unpacked again: the archive's layout, the texts
// against the recipe's PalmDoc sections, the images against the JPEG bytes,
// metadata, navigation, books, and the same bytes in any time zone.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "EpubTestSupport.h"
#include "OddRecipes.h"
#include "compose/RecipeText.h"
#include "epub/EpubConversion.h"
#include "epub/EpubPackage.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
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

// What each section of the content document must read: the PalmDoc section
// text line by line, its heading as the section's heading and without the
// empty line that follows it there; the dish information gets its title as
// heading.
std::map<std::string, std::vector<std::string>> ExpectedSections(const TRecipeManagement& r) {
  auto headed = [](std::vector<std::string> lines) {
    lines.erase(lines.begin() + 1);
    return lines;
  };
  std::map<std::string, std::vector<std::string>> sections;
  std::vector<std::string> dish = Lines(BuildDishInfoText(r));
  dish.insert(dish.begin(), "料理情報");
  sections["dish-info"] = dish;
  sections["materials"] = headed(Lines(BuildMaterialsText(r)));
  sections["steps"] = headed(Lines(BuildStepsText(r)));
  if (r.AdditionalInfo.Count() > 0) {
    std::vector<std::string> extra = Lines(BuildAdditionalInfoText(r));
    if (extra.size() == 1) extra.emplace_back();  // "追加情報" CR LF CR LF and nothing
    sections["additional-info"] = headed(extra);
  }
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

    // The navigation lists the sections under their titles, in order.
    const ZipEntry* nav = FindEntry(entries, "EPUB/nav.xhtml");
    ASSERT_NE(nav, nullptr);
    std::vector<std::string> titles = {"料理情報", "材料", "作り方"};
    std::vector<std::string> hrefs = {"r0001.xhtml#dish-info", "r0001.xhtml#materials",
                                      "r0001.xhtml#steps"};
    if (recipe.AdditionalInfo.Count() > 0) {
      titles.push_back("追加情報");
      hrefs.push_back("r0001.xhtml#additional-info");
    }
    EXPECT_EQ(ElementTexts(nav->data, "a"), titles);
    EXPECT_EQ(AttributeValues(nav->data, "a", "href"), hrefs);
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
  EXPECT_EQ(ElementTexts(opf->data, "meta"),
            std::vector<std::string>({"2023-11-14T22:13:20Z", ""}));
  EXPECT_EQ(AttributeValues(opf->data, "item", "properties"),
            (std::vector<std::string>{"nav", "cover-image"}));
  EXPECT_EQ(AttributeValues(opf->data, "item", "href")[3], "images/r0001-dish.jpg");

  const ZipEntry* content = FindEntry(entries, "EPUB/r0001.xhtml");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(AttributeValues(content->data, "img", "src"),
            (std::vector<std::string>{"images/r0001-dish.jpg", "images/r0001-maker.jpg"}));
  EXPECT_EQ(AttributeValues(content->data, "img", "alt"),
            (std::vector<std::string>{"鶏の照り焼き", "製作者：佐藤花子"}));
  EXPECT_EQ(AttributeValues(content->data, "img", "width"), (std::vector<std::string>{"96", "24"}));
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

  // Dishes, each followed by its sections.
  std::vector<std::string> hrefs = AttributeValues(nav->data, "a", "href");
  ASSERT_GE(hrefs.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(hrefs.begin(), hrefs.begin() + 4),
            (std::vector<std::string>{"r0001.xhtml", "r0001.xhtml#dish-info",
                                      "r0001.xhtml#materials", "r0001.xhtml#steps"}));
  std::vector<std::string> texts = ElementTexts(nav->data, "a");
  EXPECT_EQ(texts[0], "empty");  // no dish name: the file's
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "印刷用"), 2);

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

}  // namespace
}  // namespace m2l::test
