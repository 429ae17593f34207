/*
 * Checks which field of each app's JSON a recipe value ends up in. A recipe is filled in the
 * Shift_JIS model, MapRecipe turns it into one AppRecipe, and the Nextcloud and Paprika writers
 * each make their JSON from that. The main test is a table of small changes to a nearly empty
 * recipe, looked up as fragments of the two outputs. Further tests cover the fallback for names,
 * the photograph, Paprika's uid and hash, servings and durations. Values are paired with flags in
 * the model, and several cases set one without the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compose/Labels.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"
#include "recipeapps/AppRecipe.h"
#include "recipeapps/NextcloudRecipe.h"
#include "recipeapps/PaprikaRecipe.h"

namespace m2l {
namespace {

using namespace std::string_literals;

constexpr std::time_t kCreated = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
// The first index without a label. The table has eight entries, so this is 8.
constexpr std::uint8_t kServingsPastTheTable = kServingsLabelCount;

// Takes UTF-8 and stores Shift_JIS. The kind is what marks the item as a plain material rather
// than a group.
void AddMaterial(TRecipeManagement& r, const char* name, const char* amount) {
  TMaterialManItem& item = r.Materials.Add();
  item.SetKind(rci::kKindMaterial);
  item.SetName(Sjis(name));
  item.SetAmount(Sjis(amount));
}

// A group is a single item in the materials list; its title and its entries sit in the item's
// Condiments. An empty amount is allowed.
void AddGroup(TRecipeManagement& r, const char* title,
              std::vector<std::pair<const char*, const char*>> condiments) {
  TMaterialManItem& item = r.Materials.Add();
  item.SetKind(rci::kKindCondimentGroup);
  item.Condiments.SetTitle(Sjis(title));
  for (const auto& [name, amount] : condiments) item.Condiments.Add(Sjis(name), Sjis(amount));
}

// Unlike the two helpers above, this expects text already in Shift_JIS, so callers convert it
// themselves.
void AddStep(TRecipeManagement& r, const std::string& sjis) { r.Steps.Add().SetText(sjis); }

// CookingTime holds either minutes or the index of a label, and CookingTimeInMinutes says which.
// Here it is minutes: 90 means an hour and a half.
void Minutes(TRecipeManagement& r, std::uint16_t minutes) {
  r.HasCookingTime = true;
  r.CookingTimeInMinutes = true;
  r.CookingTime = minutes;
}

// The same field as an index into the range labels: 1 is ５分以内, 10 is ２時間以上, and 11 is past the
// end.
void TimeLabel(TRecipeManagement& r, std::uint16_t index) {
  r.HasCookingTime = true;
  r.CookingTimeInMinutes = false;
  r.CookingTime = index;
}

// One row of the main table. The string lists hold fragments, not whole documents, and a fragment
// that spans several keys also fixes their order.
struct MappingCase {
  const char* name;
  // Runs after Base, so it can overwrite the dish name as well as add values.
  std::function<void(TRecipeManagement&)> change;
  std::vector<std::string> nextcloud;      // in recipe.json
  // Searched for in the whole text, so a word here must not turn up in any key or value. Paprika
  // needs no such list, as its cases look for the empty field instead.
  std::vector<std::string> not_nextcloud;  // nowhere in recipe.json
  std::vector<std::string> paprika;        // in Paprika's JSON
};

// The recipe each case starts from: a dish name and nothing else (the
// model's defaults: genre その他, servings index 3).
void Base(TRecipeManagement& r) { r.DishName = Sjis("肉じゃが"); }

TEST(RecipeMappingTest, EachValueGoesWhereTheAppsReadIt) {
  // The opening and closing brackets are part of the fragment, so no step can come before the
  // first or after the second.
  const std::string steps_of_two =
      R"("recipeInstructions":[{"@type":"HowToStep","name":"手順1","text":"切る"},)"
      R"({"@type":"HowToStep","name":"手順2","text":"煮る\n味を見る"}])";
  // Some rows use R"j( because an amount ends in a parenthesis followed by a quote, which would
  // close a plain raw string.
  const MappingCase cases[] = {
      {"defaults",
       [](TRecipeManagement&) {},
       {R"("@context":"http://schema.org","@type":"Recipe","name":"肉じゃが","description":"")",
        R"("recipeCategory":"その他","keywords":"その他","recipeYield":4)",
        R"("recipeIngredient":[],"recipeInstructions":[])"},
       {"cookTime", "totalTime", "nutrition", "estimatedCost", "author", "image", "追加情報"},
       {R"("name":"肉じゃが","description":"","ingredients":"","directions":"","notes":"")",
        R"("servings":"4人分","prep_time":"","cook_time":"","total_time":"")",
        R"("nutritional_info":"","source":"")", R"("categories":["その他"])",
        R"("created":"2023-11-14 22:13:20")", R"("photo_hash":"")",
        R"("photo":null,"photo_data":null})"}},
      {"servings index 0",
       [](TRecipeManagement& r) { r.Servings = 0; },
       {R"("recipeYield":1,)"},
       {},
       {R"("servings":"1人分")"}},
      {"servings index 7",
       [](TRecipeManagement& r) { r.Servings = 7; },
       {R"("recipeYield":8,)"},
       {},
       {R"("servings":"8人分")"}},
      {"servings index past the table",
       [](TRecipeManagement& r) { r.Servings = 8; },
       {R"("recipeYield":0,)"},
       {},
       {R"("servings":"")"}},
      {"servings index 255",
       [](TRecipeManagement& r) { r.Servings = 255; },
       {R"("recipeYield":0,)"},
       {},
       {R"("servings":"")"}},
      {"0 minutes",
       [](TRecipeManagement& r) { Minutes(r, 0); },
       {},
       {"cookTime", "追加情報"},
       {R"("cook_time":"","total_time":"")"}},
      {"45 minutes",
       [](TRecipeManagement& r) { Minutes(r, 45); },
       {R"("cookTime":"PT45M","totalTime":"PT45M")"},
       {},
       {R"("cook_time":"45分")"}},
      {"90 minutes",
       [](TRecipeManagement& r) { Minutes(r, 90); },
       {R"("cookTime":"PT1H30M","totalTime":"PT1H30M")"},
       {},
       {R"("cook_time":"90分","total_time":"90分")"}},
      {"120 minutes",
       [](TRecipeManagement& r) { Minutes(r, 120); },
       {R"("cookTime":"PT2H",)"},
       {},
       {R"("cook_time":"120分")"}},
      {"65535 minutes",
       [](TRecipeManagement& r) { Minutes(r, 65535); },
       {R"("cookTime":"PT1092H15M","totalTime":"PT1092H15M")"},
       {},
       {R"("cook_time":"65535分")"}},
      {"minutes without the flag",
       [](TRecipeManagement& r) {
         // Minutes turns the flag on, so it has to be cleared afterwards. The 30 stays in the
         // model and must be ignored.
         Minutes(r, 30);
         r.HasCookingTime = false;
       },
       {},
       {"cookTime"},
       {R"("cook_time":"")"}},
      {"cooking time as a range label",
       [](TRecipeManagement& r) { TimeLabel(r, 1); },
       {R"({"@type":"HowToStep","name":"追加情報","text":"調理時間：５分以内"}])"},
       {"cookTime"},
       {R"("cook_time":"")", R"("notes":"調理時間：５分以内")"}},
      {"the label 不明",
       [](TRecipeManagement& r) { TimeLabel(r, 0); },
       {R"("name":"追加情報","text":"調理時間：不明")"},
       {},
       {R"("notes":"調理時間：不明")"}},
      {"the label 2時間以上",
       [](TRecipeManagement& r) { TimeLabel(r, 10); },
       {R"("text":"調理時間：２時間以上")"},
       {"cookTime"},
       {R"("notes":"調理時間：２時間以上")"}},
      {"a label past the table",
       [](TRecipeManagement& r) { TimeLabel(r, 11); },
       {},
       {"cookTime", "追加情報"},
       {R"("notes":"")"}},
      {"calories",
       [](TRecipeManagement& r) {
         r.HasCalories = true;
         r.Calories = 540;
       },
       {R"("nutrition":{"@type":"NutritionInformation","calories":"540 kcal"})"},
       {},
       {R"("nutritional_info":"540 kcal")"}},
      {"calories of 0",
       [](TRecipeManagement& r) {
         // With its flag set, a 0 is a real value and is written out. This differs from 0 minutes,
         // which leaves the cooking time empty.
         r.HasCalories = true;
         r.Calories = 0;
       },
       {R"("calories":"0 kcal")"},
       {},
       {R"("nutritional_info":"0 kcal")"}},
      {"calories without the flag",
       [](TRecipeManagement& r) { r.Calories = 540; },
       {},
       {"nutrition", "540"},
       {R"("nutritional_info":"")"}},
      {"cost",
       [](TRecipeManagement& r) {
         // In Nextcloud the cost appears twice, as estimatedCost and as a line in the extra step.
         // Paprika gets it in the notes only.
         r.HasCost = true;
         r.Cost = 1200;
       },
       {R"("estimatedCost":{"@type":"MonetaryAmount","currency":"JPY","value":1200})",
        R"({"@type":"HowToStep","name":"追加情報","text":"材料費：1200円"})"},
       {},
       {R"("notes":"材料費：1200円")"}},
      {"cost without the flag",
       [](TRecipeManagement& r) { r.Cost = 1200; },
       {},
       {"estimatedCost", "1200"},
       {R"("notes":"")"}},
      {"genre",
       [](TRecipeManagement& r) { r.Genre = 2; },
       {R"("recipeCategory":"卵・豆腐・豆","keywords":"卵・豆腐・豆")"},
       {},
       {R"("categories":["卵・豆腐・豆"])"}},
      {"genre past the table",
       [](TRecipeManagement& r) { r.Genre = 13; },
       {R"("recipeCategory":"","keywords":"")"},
       {},
       {R"("categories":[])"}},
      {"catch phrase of two lines",
       [](TRecipeManagement& r) { r.CatchPhrase = Sjis("ほっこり\r\n家庭の味"); },
       {R"("description":"ほっこり\n家庭の味")"},
       {},
       {R"("description":"ほっこり\n家庭の味")"}},
      {"plain materials before the groups, in list order",
       [](TRecipeManagement& r) {
         // The group is added first and still comes out last. 砂糖 has no amount and therefore no
         // parentheses. Nextcloud marks the group's title with "## ", while Paprika gets the title
         // alone.
         AddGroup(r, "合わせ調味料", {{"醤油", "大さじ２"}, {"砂糖", ""}});
         AddMaterial(r, "じゃがいも", "3個");
         AddMaterial(r, "牛肉", "200g");
       },
       {R"j("recipeIngredient":["じゃがいも (3個)","牛肉 (200g)","## 合わせ調味料",)j"
        R"j("醤油 (大さじ２)","砂糖"])j"},
       {},
       {R"j("ingredients":"じゃがいも (3個)\n牛肉 (200g)\n合わせ調味料\n醤油 (大さじ２)\n砂糖")j"}},
      {"a group without a title, empty entries and other kinds",
       [](TRecipeManagement& r) {
         // A title of one space counts as none, so no heading is written. An entry with only an
         // amount keeps that amount, and one with neither is dropped.
         AddGroup(r, " ", {{"", "少々"}, {"", ""}});
         AddMaterial(r, "", "");
         // An item of another kind adds no ingredient, not even an empty one.
         r.Materials.Add().SetKind(3);
       },
       {R"("recipeIngredient":["少々"])"},
       {"## "},
       {R"("ingredients":"少々")"}},
      {"blank steps dropped, the rest numbered without gaps",
       [](TRecipeManagement& r) {
         // Numbers are given after the blank steps are dropped, so the second and fourth of these
         // become 手順1 and 手順2.
         AddStep(r, "");
         AddStep(r, Sjis("  切る \r\n"));
         // A full-width space between line breaks is still blank.
         AddStep(r, Sjis("\r\n　\r\n"));
         // The line break inside a step stays, as \n. Paprika therefore separates steps with an
         // empty line.
         AddStep(r, Sjis("煮る\r\n味を見る"));
       },
       {steps_of_two},
       {"手順3"},
       {R"("directions":"切る\n\n煮る\n味を見る")"}},
      {"author with details",
       [](TRecipeManagement& r) {
         // The name has a field of its own, but the details do not and go to the extra text.
         // Detail2 is left empty and must not leave an empty line between the other two.
         r.HasMaker = 1;
         r.Maker.Name = Sjis("山田花子");
         r.Maker.Detail1 = Sjis("料理研究家");
         r.Maker.Detail3 = Sjis("東京");
       },
       {R"("author":{"@type":"Person","name":"山田花子"})",
        R"({"@type":"HowToStep","name":"追加情報","text":"料理研究家\n東京"})"},
       {},
       {R"("source":"山田花子")", R"("notes":"料理研究家\n東京")"}},
      {"author block absent",
       [](TRecipeManagement& r) {
         // The name is filled in on purpose: the flag alone decides, and the leftover text must
         // not reach the output.
         r.HasMaker = 0;
         r.Maker.Name = Sjis("山田花子");
       },
       {},
       {"author", "山田花子"},
       {R"("source":"")"}},
      {"everything without a field, in one last step",
       [](TRecipeManagement& r) {
         // The extra text has a fixed order: time label, cost, author details, additional
         // information. Line breaks around the last are trimmed, those within it are kept. The
         // extra step follows the real ones and takes no number.
         TimeLabel(r, 8);
         r.HasCost = true;
         r.Cost = 300;
         r.HasMaker = 1;
         r.Maker.Detail2 = Sjis("主婦");
         r.AdditionalInfo.SetText(Sjis("\r\nメモ\r\n冷蔵で２日\r\n"));
         AddStep(r, Sjis("焼く"));
       },
       {R"({"@type":"HowToStep","name":"手順1","text":"焼く"},)"
        R"({"@type":"HowToStep","name":"追加情報","text":"調理時間：１．５時間\n材料費：300円\n主婦\nメモ\n冷蔵で２日"}])"},
       {},
       {R"("notes":"調理時間：１．５時間\n材料費：300円\n主婦\nメモ\n冷蔵で２日")"}},
      {"control bytes, NUL and JSON's own characters",
       [](TRecipeManagement& r) {
         // The s suffix carries the NUL and the text after it into the model; without it the
         // literal would end at the NUL and "tail" would prove nothing. ESC becomes U+FFFD, while
         // the printable characters after it stay.
         r.DishName = "a\"b\\c\x1b[2J\0tail"s;
         // TAB is kept and written as \t, but DEL is replaced.
         r.CatchPhrase = "x\ty\x7fz";
       },
       {R"("name":"a\"b\\c�[2J")", R"("description":"x\ty�z")"},
       {"tail"},
       {R"("name":"a\"b\\c�[2J")"}},
      {"blank dish name: the file's name",
       [](TRecipeManagement& r) { r.DishName = Sjis(" 　\r\n"); },
       {R"("name":"nikujaga")"},
       {},
       {R"("name":"nikujaga")"}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recipe for each case, so no value carries over from the one before.
    TRecipeManagement recipe;
    Base(recipe);
    c.change(recipe);
    // The file's stem is the name expected when the dish name is blank.
    const AppRecipe app = MapRecipe(recipe, "/in/nikujaga.rci");
    const std::string nextcloud = NextcloudRecipeJson(app);
    const std::string paprika = PaprikaRecipeJson(app, kCreated);
    for (const std::string& part : c.nextcloud)
      EXPECT_NE(nextcloud.find(part), std::string::npos) << part;
    for (const std::string& part : c.not_nextcloud)
      EXPECT_EQ(nextcloud.find(part), std::string::npos) << part;
    for (const std::string& part : c.paprika)
      EXPECT_NE(paprika.find(part), std::string::npos) << part;
    // HasFailure covers the whole test so far, but as the first failing case returns, it can only
    // mean the current one. Both documents are printed once, since the checks above show only the
    // fragment.
    if (HasFailure()) {
      ADD_FAILURE() << nextcloud << "\n" << paprika;
      return;
    }
  }
}

// The dish name comes first, then the file's stem, then （名前なし）. Blank means blank after trimming,
// full-width spaces included. A file called just ".rci" has no stem, while a stem that is not
// UTF-8 still counts and gives a replacement character.
TEST(RecipeMappingTest, NameFallsBackToTheFileNameThenAFixedText) {
  const struct {
    const char* name;
    std::string dish;
    const char* path;
    std::string expected;
  } cases[] = {
      {"dish name on one line", Sjis("肉\r\nじゃが"), "a.rci", "肉 じゃが"},
      {"dish name trimmed", Sjis("  肉じゃが \r\n"), "a.rci", "肉じゃが"},
      {"blank: the stem", Sjis("　"), "/r/カレー.rci", "カレー"},
      {"no stem", "", "/r/.rci", "（名前なし）"},
      {"file name not UTF-8", "", "/r/\xff.rci", "\xEF\xBF\xBD"},
      {"nothing visible", "", "/r/ ", "（名前なし）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecipeManagement recipe;
    recipe.DishName = c.dish;
    EXPECT_EQ(MapRecipe(recipe, c.path).name, c.expected);
  }
}

TEST(RecipeMappingTest, PhotoTravelsAsFileNameAndBase64) {
  // Only the first and last bytes resemble a JPEG, so this passes only if the mapping copies the
  // picture without decoding it.
  static const std::string jpeg = "\xFF\xD8\xFF\xE0 not decoded here \xFF\xD9";
  TRecipeManagement recipe;
  recipe.DishName = Sjis("焼き魚");
  recipe.HasDishPhoto = 1;
  recipe.DishPhoto.Width = recipe.DishPhoto.Height = 1;
  recipe.DishPhoto.Jpeg = jpeg;
  const AppRecipe app = MapRecipe(recipe, "a.rci");
  EXPECT_EQ(app.photo, jpeg);
  // Nextcloud's JSON only names the picture; Paprika's carries its bytes too.
  EXPECT_NE(NextcloudRecipeJson(app).find(R"("image":"full.jpg")"), std::string::npos);
  const std::string paprika = PaprikaRecipeJson(app, kCreated);
  // The 7 skips the key, colon and opening quote; 36 is the length of a UUID with its hyphens.
  const std::string uid = paprika.substr(paprika.find("\"uid\":\"") + 7, 36);
  // The photograph's file name is built from the recipe's uid.
  EXPECT_NE(paprika.find(R"("photo":")" + uid + R"(.jpg")"), std::string::npos) << paprika;
  EXPECT_NE(paprika.find(R"("photo_data":"/9j/4CBub3QgZGVjb2RlZCBoZXJlIP/Z")"), std::string::npos)
      << paprika;

  // A flag without a picture, and a picture without its flag, give none.
  recipe.DishPhoto.Clear();
  EXPECT_TRUE(MapRecipe(recipe, "a.rci").photo.empty());
  // The reverse case: the picture is put back in full, so the cleared flag is the only reason left
  // to drop it.
  recipe.HasDishPhoto = 0;
  recipe.DishPhoto.Width = recipe.DishPhoto.Height = 1;
  recipe.DishPhoto.Jpeg = jpeg;
  EXPECT_TRUE(MapRecipe(recipe, "a.rci").photo.empty());
}

TEST(RecipeMappingTest, PaprikaUidAndHashFollowTheContent) {
  TRecipeManagement recipe;
  recipe.DishName = Sjis("肉じゃが");
  const AppRecipe app = MapRecipe(recipe, "a.rci");
  // Reads up to the next quote, which is enough for uid and hash because their values contain no
  // escaped quotes.
  auto field = [](const std::string& json, const std::string& key) {
    const std::string start = "\"" + key + "\":\"";
    const std::size_t at = json.find(start) + start.size();
    return json.substr(at, json.find('"', at) - at);
  };
  const std::string first = PaprikaRecipeJson(app, kCreated);
  EXPECT_EQ(first, PaprikaRecipeJson(app, kCreated));
  // One second later the document differs, but the uid must not: it does not depend on the
  // creation time.
  const std::string later = PaprikaRecipeJson(app, kCreated + 1);
  EXPECT_NE(later, first);
  EXPECT_EQ(field(later, "uid"), field(first, "uid"));
  const std::string uid = field(first, "uid");
  EXPECT_EQ(uid.size(), 36u);
  // Index 14 is the first digit of the third group, after 8 digits, a hyphen, 4 digits and a
  // hyphen.
  EXPECT_EQ(uid[14], '5');  // version 5, upper-case hexadecimal
  EXPECT_EQ(uid.find_first_of("abcdef"), std::string::npos);
  // 64 hexadecimal digits, the length of a SHA-256 digest.
  EXPECT_EQ(field(first, "hash").size(), 64u);

  // A copy with one field changed is enough to give both a new uid and a new hash.
  AppRecipe other = app;
  other.description = "x";
  const std::string changed = PaprikaRecipeJson(other, kCreated);
  EXPECT_NE(field(changed, "uid"), uid);
  EXPECT_NE(field(changed, "hash"), field(first, "hash"));
}

// The index is the number of people minus one, so 3 gives 4. Past the table Nextcloud gets 0 and
// Paprika an empty text.
TEST(RecipeMappingTest, EachServingsIndexGivesItsNumberOfPeople) {
  const struct {
    std::uint8_t index;
    // The comma at the end matters: without it the fragment for 1 would also match a yield of 10.
    const char* yield;     // in recipe.json
    const char* servings;  // in Paprika's JSON
  } cases[] = {
      {0, R"("recipeYield":1,)", R"("servings":"1人分")"},
      {1, R"("recipeYield":2,)", R"("servings":"2人分")"},
      {2, R"("recipeYield":3,)", R"("servings":"3人分")"},
      {3, R"("recipeYield":4,)", R"("servings":"4人分")"},
      {4, R"("recipeYield":5,)", R"("servings":"5人分")"},
      {5, R"("recipeYield":6,)", R"("servings":"6人分")"},
      {6, R"("recipeYield":7,)", R"("servings":"7人分")"},
      {7, R"("recipeYield":8,)", R"("servings":"8人分")"},
      {kServingsPastTheTable, R"("recipeYield":0,)", R"("servings":"")"},
  };
  for (const auto& c : cases) {
    // Streamed as it is, a uint8_t would print as a character rather than a number.
    SCOPED_TRACE(static_cast<int>(c.index));
    TRecipeManagement recipe;
    Base(recipe);
    recipe.Servings = c.index;
    const AppRecipe app = MapRecipe(recipe, "a.rci");
    EXPECT_NE(NextcloudRecipeJson(app).find(c.yield), std::string::npos);
    EXPECT_NE(PaprikaRecipeJson(app, kCreated).find(c.servings), std::string::npos);
  }
}

// Hours and minutes are each left out when zero, and hours are not turned into days. The largest
// 16-bit value shows it: 65535 is 1092 times 60 plus 15.
TEST(RecipeMappingTest, IsoDurations) {
  const struct {
    int minutes;
    const char* iso;
  } cases[] = {{1, "PT1M"},    {59, "PT59M"},   {60, "PT1H"},
               {61, "PT1H1M"}, {90, "PT1H30M"}, {65535, "PT1092H15M"}};
  for (const auto& c : cases) EXPECT_EQ(IsoDuration(c.minutes), c.iso) << c.minutes;
}

}  // namespace
}  // namespace m2l
