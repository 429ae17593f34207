/*
 * Builds recipe files in memory as input for the EPUB tests. A recipe structure is filled field by
 * field, often through one helper that puts the same text everywhere, and Make then turns it into
 * file bytes and sets the photographs' JPEG bytes beside them. A test can so compare what an EPUB
 * carries with what the recipe held.
 */
#include "OddRecipes.h"

#include "platform/TextEncoding.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"

namespace m2l::test {
namespace {

using namespace std::string_literals;

// A photograph is listed only when its flag is set, and the author's only when AuthorFlag is set
// as well; otherwise its string stays empty.
EpubFixture Make(std::string file, RciRecipe r) {
  EpubFixture f{std::move(file), BuildRciFile(r), r.DishPhotoFlag ? r.DishPhoto.Bytes : "",
                r.AuthorFlag && r.AuthorPhotoFlag ? r.AuthorPhoto.Bytes : ""};
  return f;
}

// Puts one text into each kind of text field, so a single odd string meets every place where text
// is written out. The bytes go in as given: a caller with Japanese text must encode it first. The
// second step holds the text twice with CR LF between, so the text's last byte also meets a line
// break.
RciRecipe WithText(std::string text) {
  RciRecipe r;
  r.DishName = text;
  r.CatchPhrase = text;
  r.AuthorFlag = 1;
  r.AuthorName = text;
  r.Entries = {Material(text, text), CondimentGroup(text, {text}, {text})};
  r.Steps = {{text}, {text + "\r\n" + text}};
  r.AdditionalFlag = 1;
  r.Additional = {text};
  return r;
}

}  // namespace

EpubFixture FullRecipe() {
  RciRecipe r;
  r.DishName = Sjis("鶏の照り焼き");
  r.CatchPhrase = Sjis("甘辛いたれで、ご飯がすすむ");
  r.Genre = 0;
  r.AuthorFlag = 1;
  r.AuthorName = Sjis("佐藤花子");
  // The cost, cooking time and calorie flags are 0 beside a filled value, while the author,
  // additional and photo flags are 1: a flag of 1 does not mean "filled" throughout.
  r.CostFlag = 0;
  r.Cost = 800;
  r.CookingTimeFlag = 0;
  r.CookingMinutes = 25;
  r.CalorieFlag = 0;
  r.Calories = 540;
  r.Servings = 1;
  // A condiment group holds its names in one string and its amounts in another, matched line by
  // line: the second name goes with the second amount. The last material has no amount.
  r.Entries = {
      CondimentGroup(Sjis("たれ"), {Sjis("しょうゆ\r\nみりん")}, {Sjis("大さじ２\r\n大さじ２")}),
      Material(Sjis("鶏もも肉"), Sjis("２枚")), Material(Sjis("サラダ油"), "")};
  // Leading spaces, trailing line breaks and a step of two lines, for code that trims or splits
  // text.
  r.Steps = {{Sjis("  鶏肉の皮目をフォークで刺す。\r\n\r\n")},
             {Sjis("皮目から焼く。\r\n裏返して三分焼く。")},
             {Sjis("たれを絡める。")}};
  r.AdditionalFlag = 1;
  r.Additional = {Sjis("\r\nお弁当にも。\r\n冷めてもおいしい。\r\n\r\n")};
  r.DishPhotoFlag = 1;
  r.DishPhoto = {MakeJpeg({.Width = 96, .Height = 64})};
  r.AuthorPhotoFlag = 1;
  // One component makes this photograph grayscale, and its upright shape differs from the dish's,
  // so a mix-up of the two shows.
  r.AuthorPhoto = {MakeJpeg({.Width = 24, .Height = 32, .Components = 1})};
  return Make("teriyaki.rci", r);
}

// The file names matter beyond this function. PublicationCases makes test names of them, and
// PhoneLayoutTest picks out odd_long_url and odd_tall_photo, so renaming those two files breaks
// it. They must also differ from one another, since the book case writes all of them into one
// folder.
std::vector<EpubFixture> OddRecipes() {
  std::vector<EpubFixture> recipes;
  recipes.push_back(Make("empty.rci", RciRecipe{}));

  RciRecipe codes;
  codes.DishName = Sjis("範囲外");
  codes.Genre = 255;
  codes.Servings = 255;
  codes.CookingTimeIndex = 255;
  codes.Entries = {OtherEntry(0), OtherEntry(3), Material("", "")};
  recipes.push_back(Make("out-of-table.rci", codes));

  // "a" and 127 two-byte characters and the first byte of one more: 255
  // bytes, the longest string a recipe file holds, cut inside a character.
  std::string long_name = "a";
  for (int i = 0; i < 128; ++i) long_name += Sjis("肉");
  RciRecipe cut = WithText(long_name.substr(0, 255));
  recipes.push_back(Make("cut-name.rci", cut));

  recipes.push_back(Make("nuls.rci", WithText(Sjis("肉") + "\0"s + Sjis("じゃが") + "\0<")));
  // In the two-line step of WithText the final CR stands before the CR LF, which gives CR CR LF.
  recipes.push_back(Make("lone-crs.rci", WithText("a\rb\r\rc\n\rd\r")));
  // XML 1.0 forbids 01, 08, 0B, 0C and 1B even as character references, while 7F and the tab are
  // legal.
  recipes.push_back(
      Make("controls.rci", WithText("\x01\x08\x0b\x0c\x1b[31m\x7f\t" + Sjis("煮る"))));
  // Copied unescaped into XHTML, this would open and close elements or start a CDATA section and
  // leave the page ill-formed.
  recipes.push_back(Make("markup.rci", WithText("<script>&amp;</p>\"'<![CDATA[")));
  // The final 82 is a lead byte with nothing after it; in the two-line step a CR follows, which is
  // no trail byte.
  recipes.push_back(Make("undecodable.rci", WithText("\x80\xA0\xFD\xFE\xFF\x82")));

  RciRecipe blank = WithText(" \t ");
  recipes.push_back(Make("blank-name.rci", blank));
  // Nothing to show in the dish name nor in the file's name.
  recipes.push_back(Make("\xE3\x80\x80.rci", WithText(Sjis("\xE3\x80\x80 \xE3\x80\x80"))));

  RciRecipe gray;
  gray.DishName = Sjis("白黒");
  gray.DishPhotoFlag = 1;
  gray.DishPhoto = {MakeJpeg({.Width = 40, .Height = 30, .Components = 1})};
  recipes.push_back(Make("grayscale.rci", gray));

  RciRecipe cmyk;
  cmyk.DishName = Sjis("印刷用");
  cmyk.DishPhotoFlag = 1;
  cmyk.DishPhoto = {MakeJpeg({.Width = 32, .Height = 32, .Components = 4})};
  cmyk.AuthorFlag = 1;
  cmyk.AuthorName = Sjis("印刷所");
  cmyk.AuthorPhotoFlag = 1;
  cmyk.AuthorPhoto = {MakeJpeg({.Width = 16, .Height = 16, .Components = 4})};
  recipes.push_back(Make("cmyk.rci", cmyk));

  RciRecipe progressive;
  progressive.DishName = Sjis("段階的");
  progressive.DishPhotoFlag = 1;
  progressive.DishPhoto = {MakeJpeg({.Width = 48, .Height = 40, .Progressive = true})};
  progressive.AuthorFlag = 1;
  progressive.AuthorName = Sjis("段階");
  progressive.AuthorPhotoFlag = 1;
  progressive.AuthorPhoto = {MakeJpeg({.Width = 20, .Height = 20, .Components = 1, .Scans = 5})};
  recipes.push_back(Make("progressive.rci", progressive));

  // An author photograph without a dish photograph.
  RciRecipe maker_only;
  // The author's name stays empty; AuthorFlag is still needed for Make to list the photograph.
  maker_only.DishName = Sjis("作者だけ");
  maker_only.AuthorFlag = 1;
  maker_only.AuthorPhotoFlag = 1;
  maker_only.AuthorPhoto = {MakeJpeg({.Width = 10, .Height = 12})};
  recipes.push_back(Make("maker-photo.rci", maker_only));

  // What a phone's narrow screen must take: a long unbroken URL and path in
  // every kind of text, a tall photograph, many condiment groups.
  std::string url = "https://example.com/";
  while (url.size() < 240) url += "recipes/nikujaga_no_tsukurikata";
  // The loop stops at 20 + 8 * 31 = 268 bytes, so the name is cut to 250 to stay within 255. The
  // additional text takes the whole URL three times, 804 bytes without a break.
  RciRecipe long_url = WithText(url.substr(0, 250));
  long_url.Steps.push_back({"/home/user/" + std::string(400, 'a') + ".txt"});
  long_url.Additional = {url + url + url};
  recipes.push_back(Make("long-url.rci", long_url));

  RciRecipe tall;
  tall.DishName = Sjis("縦長の写真");
  tall.DishPhotoFlag = 1;
  // PhoneLayoutTest looks for "3000 px tall" in its report, so this height and that text change
  // together.
  tall.DishPhoto = {MakeJpeg({.Width = 200, .Height = 3000})};
  tall.AuthorFlag = 1;
  tall.AuthorName = Sjis("縦長");
  tall.AuthorPhotoFlag = 1;
  tall.AuthorPhoto = {MakeJpeg({.Width = 100, .Height = 1500})};
  recipes.push_back(Make("tall-photo.rci", tall));

  RciRecipe groups;
  groups.DishName = Sjis("調味料の多い鍋");
  groups.Entries = {Material(Sjis("白菜"), Sjis("１／４株"))};
  for (int g = 1; g <= 12; ++g) {
    groups.Entries.push_back(CondimentGroup(Sjis("たれ") + std::to_string(g),
                                            {Sjis("しょうゆ\r\nみりん\r\n砂糖")},
                                            {Sjis("大さじ２\r\n大さじ１\r\n小さじ１")}));
  }
  recipes.push_back(Make("many-groups.rci", groups));

  recipes.push_back(FullRecipe());
  return recipes;
}

}  // namespace m2l::test
