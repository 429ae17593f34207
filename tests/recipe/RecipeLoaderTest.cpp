/*
 * Tests the loading of .rci recipe files from streams and from paths. A test starts from the
 * description Full(), alters it, has BuildRciFile turn it into bytes and compares the loaded
 * recipe, taken as a RecipeSnapshot, with FullLoaded() altered in the same way. Two tables carry
 * most of the format's rules: one gives the model a load leaves, also when it fails halfway, the
 * other the failure's kind and its text with byte offsets. The stream route serves as the
 * reference for the file route, which is run over the same tables and over large, long and sparse
 * files. The last tests cover what surrounds the parse: signature, reloading, change events,
 * errors that are raised and paths that cannot be opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "RecipeSnapshot.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "recipe/LoadedBytesUuid.h"
#include "recipe/RciClass.h"
#include "recipe/RciClassDLL.h"
#include "recipe/RciFormat.h"
#include "tests/support/JpegReference.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

// A recipe that uses every field of the format.
RciRecipe Full() {
  // FullLoaded() is the counterpart of this description. A value changed here must be changed
  // there too, and the byte counts written out in the tables below (such as 6 left in the
  // extension) rest on these fields.
  RciRecipe r;
  r.Genre = 3;
  r.ExtraByte = 7;
  r.DishName = Sjis("肉じゃが");
  r.AuthorFlag = 1;
  r.AuthorName = Sjis("山田花子");
  r.CatchPhrase = Sjis("ほっとする味");
  r.CostFlag = rci::kValueFollows;
  r.Cost = 800;
  r.CookingTimeIndex = 4;
  r.CookingTimeFlag = rci::kValueFollows;
  r.CookingMinutes = 45;
  r.CalorieFlag = rci::kValueFollows;
  r.Calories = 420;
  r.Servings = 2;
  // One entry of each kind that has content. The group's names and amounts are two texts that the
  // loader pairs line by line: the first name with the first amount, the second with the second.
  r.Entries = {
      Material(Sjis("じゃがいも"), Sjis("３個")),
      CondimentGroup(Sjis("合わせ調味料"), Sjis("醤油\r\n砂糖"), Sjis("大さじ３\r\n大さじ２"))};
  r.Steps = {{Sjis("皮をむく。\r\n水にさらす。")}, {Sjis("煮る。")}};
  r.AdditionalFlag = 1;
  // The line ends are mixed on purpose: a lone \n ends a line as \r\n does, and the \r\n at the
  // very end adds no empty third line. FullLoaded() expects exactly two lines.
  r.Additional = {Sjis("冷めても美味しい。\n翌日はさらに。\r\n")};
  r.DishPhotoFlag = 1;
  r.DishPhoto = {MakeJpeg(16, 8, 3)};
  // Set in the order in which the file holds them: text 2 comes first, then 1, then 3. A cut
  // inside the second text therefore keeps Detail2 and loses Detail1 and Detail3.
  r.AuthorDetail2 = "d2";
  r.AuthorDetail1 = "d1";
  r.AuthorDetail3 = "d3";
  return r;
}

// What Full() loads to.
RecipeSnapshot FullLoaded() {
  RecipeSnapshot s;
  s.Genre = 3;
  s.ExtraByte = 7;
  s.DishName = Sjis("肉じゃが");
  s.HasMaker = 1;
  s.MakerName = Sjis("山田花子");
  s.CatchPhrase = Sjis("ほっとする味");
  s.HasCost = true;
  s.Cost = 800;
  s.CookingTimeInMinutes = true;
  s.HasCookingTime = true;
  s.CookingTime = 45;
  s.HasCalories = true;
  s.Calories = 420;
  s.Servings = 2;
  // The first number is the kind byte: kind 1 fills name and amount, kind 2 fills the title and
  // the list of condiments. The fields that a kind does not use stay empty.
  s.Materials = {{1, Sjis("じゃがいも"), Sjis("３個"), "", {}},
                 {2,
                  "",
                  "",
                  Sjis("合わせ調味料"),
                  {{Sjis("醤油"), Sjis("大さじ３")}, {Sjis("砂糖"), Sjis("大さじ２")}}}};
  s.Steps = {{Sjis("皮をむく。"), Sjis("水にさらす。")}, {Sjis("煮る。")}};
  s.AdditionalInfo = {Sjis("冷めても美味しい。"), Sjis("翌日はさらに。")};
  s.HasDishPhoto = 1;
  s.DishPhoto = {16, 8, 3};
  s.Detail2 = "d2";
  s.Detail1 = "d1";
  s.Detail3 = "d3";
  return s;
}

// FullLoaded() with nothing of block 2.
void WithoutBlock2(RecipeSnapshot& s) {
  // The servings go back to what a fresh snapshot holds, not to a number written here. HasMaker
  // and MakerName are left alone, because the author's flag and name stand in block 1 and survive
  // the loss of block 2.
  const RecipeSnapshot cleared;
  s.Servings = cleared.Servings;
  s.Materials.clear();
  s.Steps.clear();
  s.AdditionalInfo.clear();
  s.HasDishPhoto = 0;
  s.DishPhoto = {};
  s.Detail1 = s.Detail2 = s.Detail3 = "";
}

// Block 1 ends right after the cooking-time index.
void WithoutExtension(RecipeSnapshot& s) {
  // CookingTime falls back to 4, the index that Full() sets, since the 45 minutes stand in the
  // extension. HasCookingTime stays true: an index other than 0 counts as a cooking time.
  s.CookingTimeInMinutes = false;
  s.CookingTime = 4;
  s.HasCalories = false;
  s.Calories = 0;
}

// The offset inside block 2 just behind the last entry: one byte of servings, the 4-byte entry
// count, then the entries. It measures the entries that are there, not the declared EntryCount, so
// it can serve as the cut for a count that is far too large.
std::size_t EntriesEnd(const RciRecipe& r) {
  std::size_t end = rci::kByteSize + rci::kLengthSize;
  for (const RciEntry& e : r.Entries) end += EntryBytes(e).size();
  return end;
}

// Continues from EntriesEnd with the 4-byte step count, then a 4-byte length and the text for each
// step. For Full() the texts take 24 and 6 bytes, so this is EntriesEnd + 4 + 28 + 10. It adds the
// bytes that are present, not a declared Length, which may be false.
std::size_t StepsEnd(const RciRecipe& r) {
  std::size_t end = EntriesEnd(r) + rci::kLengthSize;
  for (const RciFramed& step : r.Steps) end += rci::kLengthSize + step.Bytes.size();
  return end;
}

// The author part at the end of block 2, without an author photograph.
std::size_t AuthorPartSize(const RciRecipe& r) {
  // Three length bytes, the three texts and the photograph flag: for Full() 3 + 2 + 2 + 2 + 1 = 10
  // bytes.
  return 3 + r.AuthorDetail1.size() + r.AuthorDetail2.size() + r.AuthorDetail3.size() +
         rci::kByteSize;
}

// What one load left behind. The snapshot is taken after failed loads too, since the tables also
// fix which fields a failed load has already filled.
struct LoadResult {
  bool loaded;
  LoadFailure reason;
  RecipeSnapshot recipe;
};

// Takes the recipe from the caller, so that a test can load over an earlier content and see what
// is left of it.
LoadResult LoadBytes(const std::string& bytes, TRecipeManagement& recipe) {
  std::istringstream stream(bytes);
  LoadFailure reason;
  // Starting from a failure kind makes an untouched reason visible: a successful load that forgot
  // to write it would still say kStopped, and the check for kNone would fail.
  reason.kind = LoadFailureKind::kStopped;  // each load sets it
  const bool loaded = recipe.LoadFromStream(stream, &reason);
  return {loaded, reason, Snapshot(recipe)};
}

LoadResult LoadBytes(const std::string& bytes) {
  TRecipeManagement recipe;
  return LoadBytes(bytes, recipe);
}

// One row of the load table. `describe` alters Full() before it is written, and `expect` makes the
// same change to FullLoaded(). A null `expect` means that the resulting model is not compared,
// only success or failure.
struct LoadCase {
  const char* name;
  std::function<void(RciRecipe&)> describe;
  bool loads;
  std::function<void(RecipeSnapshot&)> expect;  // applied to FullLoaded()
};

// For rows whose change to the file must not show in the recipe. It differs from a null `expect`:
// the model is still compared, with FullLoaded() as it is.
const auto kSame = [](RecipeSnapshot&) {};

// Two rules run through these rows. A failed load keeps the fields read before the failure, so
// `expect` is given for failing rows too. And a block that stops at the edge of a field is
// complete in many places (after the dish name, the servings, a kind byte, a step), while one that
// stops inside a number, a length or a text fails. The exceptions are where something promised
// must follow, as after a nonzero photograph flag.
const LoadCase kLoadCases[] = {
    {"full recipe", [](RciRecipe&) {}, true, kSame},
    {"bytes after every block and the file are ignored",
     [](RciRecipe& r) {
       r.ExtensionTail = "ext";
       r.Block1Tail = "b1";
       r.Block2Tail = "b2";
       r.FileTail = std::string(100, '\xFF');
     },
     true, kSame},

    // Block 1.
    {"cost flag 1: no cost, the index follows",
     [](RciRecipe& r) { r.CostFlag = rci::kValueAbsent; }, true,
     [](RecipeSnapshot& s) {
       s.HasCost = false;
       s.Cost = 0;
     }},
    {"cost flag 5 is taken as 0: the cost follows", [](RciRecipe& r) { r.CostFlag = 5; }, true,
     kSame},
    {"author flag 0: no author name and no author part", [](RciRecipe& r) { r.AuthorFlag = 0; },
     true,
     [](RecipeSnapshot& s) {
       s.HasMaker = 0;
       s.MakerName = s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"author flag 2 is held as it is, with the author photograph",
     [](RciRecipe& r) {
       r.AuthorFlag = 2;
       r.AuthorPhotoFlag = 1;
       r.AuthorPhoto = {MakeJpeg(8, 8, 1)};
     },
     true,
     [](RecipeSnapshot& s) {
       s.HasMaker = 2;
       s.MakerHasPhoto = 1;
       s.MakerPhoto = {8, 8, 1};
     }},
    {"block 1 ends right after the cooking-time index",
     [](RciRecipe& r) {
       r.CookingTimeIndex = 3;
       r.WriteExtensionLength = false;
     },
     true,
     [](RecipeSnapshot& s) {
       WithoutExtension(s);
       s.CookingTime = 3;
     }},
    {"cooking-time index 0 without extension: no cooking time",
     [](RciRecipe& r) {
       r.CookingTimeIndex = 0;
       r.WriteExtensionLength = false;
     },
     true,
     [](RecipeSnapshot& s) {
       WithoutExtension(s);
       s.CookingTime = 0;
       s.HasCookingTime = false;
     }},
    {"extension length 0: no extension", [](RciRecipe& r) { r.WriteExtension = false; }, true,
     WithoutExtension},
    {"extension length below 0: no extension, what follows is ignored",
     [](RciRecipe& r) { r.ExtensionLength = -5; }, true, WithoutExtension},
    {"extension longer than block 1", [](RciRecipe& r) { r.ExtensionLength = 1000; }, false,
     [](RecipeSnapshot& s) {
       // The extension closes block 1, so what stood before it is kept, with the index as cooking
       // time. Block 2 is not parsed once block 1 has failed, which is why its fields are cleared
       // here.
       WithoutExtension(s);
       WithoutBlock2(s);
     }},
    {"extension cooking-time flag 1 removes the index's presence but keeps it",
     [](RciRecipe& r) { r.CookingTimeFlag = rci::kValueAbsent; }, true,
     [](RecipeSnapshot& s) {
       // The flag takes away the presence only: the index 4 read earlier stays in CookingTime.
       // CookingTimeInMinutes stays true as in FullLoaded(), because the extension was there.
       s.HasCookingTime = false;
       s.CookingTime = 4;
     }},
    {"extension flags 2: present, but no value is read",
     [](RciRecipe& r) {
       r.CookingTimeFlag = 2;
       r.CalorieFlag = 2;
     },
     true,
     [](RecipeSnapshot& s) {
       // A flag that is neither 0 nor 1 leaves the value present but reads no number behind it. So
       // HasCalories stays true with 0 calories, and the cooking time stays the index 4. The
       // numbers still in the extension are passed over.
       s.CookingTime = 4;
       s.Calories = 0;
     }},
    {"extension flags 1 after index 0",
     [](RciRecipe& r) {
       r.CookingTimeIndex = 0;
       r.CookingTimeFlag = rci::kValueAbsent;
       r.CalorieFlag = rci::kValueAbsent;
     },
     true,
     [](RecipeSnapshot& s) {
       s.HasCookingTime = false;
       s.CookingTime = 0;
       s.HasCalories = false;
       s.Calories = 0;
     }},
    {"extension cut right behind a cooking-time flag 0 keeps the index",
     [](RciRecipe& r) { r.ExtensionCut = rci::kByteSize; }, true,
     [](RecipeSnapshot& s) {
       // The single byte left is the cooking-time flag. The extension ends at the edge of a field,
       // so the load succeeds, and neither the minutes nor anything about calories is read.
       s.CookingTime = 4;
       s.HasCalories = false;
       s.Calories = 0;
     }},
    {"extension cut inside the minutes", [](RciRecipe& r) { r.ExtensionCut = 2; }, false,
     [](RecipeSnapshot& s) {
       // Two bytes are left: the flag and the first half of the 2-byte minutes. Half a number is
       // an error, so the load fails before block 2, while the index read earlier remains.
       s.CookingTime = 4;
       s.HasCalories = false;
       s.Calories = 0;
       WithoutBlock2(s);
     }},
    {"block 1 cut inside the extension length",
     [](RciRecipe& r) {
       // Building block 1 without the extension length tells where that field would start: 38
       // bytes into the block for Full(). Adding 2 keeps half of the 4-byte length.
       RciRecipe without = r;
       without.WriteExtensionLength = false;
       r.Block1Cut = BuildBlock1(without).size() + 2;
     },
     false,
     [](RecipeSnapshot& s) {
       WithoutExtension(s);
       WithoutBlock2(s);
     }},
    {"block 1 ends right after the dish name",
     [](RciRecipe& r) { r.Block1Cut = 2 + 1 + r.DishName.size(); }, true,
     [](RecipeSnapshot& s) {
       // Block 1 keeps 2 + 1 + 8 = 11 bytes: genre, extra byte, the name's length and the name.
       // The load succeeds, and each field behind the name has its cleared value. Block 2 is
       // parsed as usual, apart from the author part.
       const RecipeSnapshot cleared;
       // Without the author flag block 2 has no author part.
       s = RecipeSnapshot{FullLoaded()};
       s.HasMaker = 0;
       s.MakerName = s.CatchPhrase = s.Detail1 = s.Detail2 = s.Detail3 = "";
       s.HasCost = false;
       s.Cost = 0;
       s.HasCookingTime = false;
       s.CookingTime = 0;
       s.HasCalories = false;
       s.Calories = 0;
       s.CookingTimeInMinutes = cleared.CookingTimeInMinutes;
     }},
    {"block 1 cut inside the dish name", [](RciRecipe& r) { r.Block1Cut = 2 + 1 + 3; }, false,
     [](RecipeSnapshot& s) {
       // Only 3 of the name's 8 bytes are there. A text cut short is not kept in part, so the dish
       // name is empty, while the two bytes before it have already been stored.
       s = RecipeSnapshot{};
       s.Genre = 3;
       s.ExtraByte = 7;
     }},
    {"empty block 1 is complete", [](RciRecipe& r) { r.Block1Cut = 0; }, true,
     [](RecipeSnapshot& s) {
       // The opposite of WithoutBlock2: just the fields of block 2 are carried over. The author
       // texts are not among them, because without block 1 there is no author flag, and without
       // that flag the author part is not read.
       const RecipeSnapshot loaded = s;
       s = RecipeSnapshot{};
       s.Servings = loaded.Servings;
       s.Materials = loaded.Materials;
       s.Steps = loaded.Steps;
       s.AdditionalInfo = loaded.AdditionalInfo;
       s.HasDishPhoto = loaded.HasDishPhoto;
       s.DishPhoto = loaded.DishPhoto;
     }},

    // Material entries.
    {"entries of other kinds are their kind byte alone",
     [](RciRecipe& r) {
       // The file then holds kinds 1, 3, 0, 2 and 255 in that order. If the loader took even one
       // extra byte for an unknown kind, the group and the steps behind it would be read from the
       // wrong place.
       r.Entries.insert(r.Entries.begin() + 1, {OtherEntry(3), OtherEntry(0)});
       r.Entries.push_back(OtherEntry(255));
     },
     true,
     [](RecipeSnapshot& s) {
       s.Materials.insert(s.Materials.begin() + 1, {EntrySnapshot{3}, EntrySnapshot{0}});
       s.Materials.push_back({255});
     }},
    {"condiment amounts beyond the names are not used",
     [](RciRecipe& r) { r.Entries[1].Amounts.Bytes += Sjis("\r\n少々"); }, true, kSame},
    {"condiment group with fewer amounts than names",
     [](RciRecipe& r) { r.Entries[1].Amounts.Bytes = Sjis("少々"); }, false,
     [](RecipeSnapshot& s) {
       // The pairs are added one at a time: the first name gets the one amount, and the second
       // name finds none and fails the load. Hence one finished condiment is left in the group,
       // and the steps are not reached.
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = FullLoaded().Materials;
       s.Materials[1].Condiments = {{Sjis("醤油"), Sjis("少々")}};
     }},
    {"condiment group with empty columns",
     [](RciRecipe& r) { r.Entries[1].Names = r.Entries[1].Amounts = {}; }, true,
     [](RecipeSnapshot& s) { s.Materials[1].Condiments.clear(); }},
    {"condiment names of length below 0",
     [](RciRecipe& r) {
       r.Entries[1].Names = {"", -1};
     },
     false,
     [](RecipeSnapshot& s) {
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = FullLoaded().Materials;
       s.Materials[1].Condiments.clear();
     }},
    {"condiment amounts of length below 0",
     [](RciRecipe& r) {
       r.Entries[1].Amounts = {"", -1};
     },
     false,
     [](RecipeSnapshot& s) {
       // The names were read without trouble, but no pair is made before both columns are there,
       // so the group keeps its title and no condiments.
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = FullLoaded().Materials;
       s.Materials[1].Condiments.clear();
     }},
    {"entry count 0: the step count follows", [](RciRecipe& r) { r.Entries.clear(); }, true,
     [](RecipeSnapshot& s) { s.Materials.clear(); }},
    {"entry count below 0: the step count follows",
     [](RciRecipe& r) {
       r.Entries.clear();
       // The count is set apart from the list, as an empty list alone would write 0. A negative
       // count is taken as no entries, not as damage, unlike a negative text length.
       r.EntryCount = -1;
     },
     true, [](RecipeSnapshot& s) { s.Materials.clear(); }},
    {"huge entry count ends with the block",
     [](RciRecipe& r) {
       // The count promises 2147483647 entries, but the block holds two and stops exactly behind
       // them. The end of the block decides, so the load succeeds with the two entries and nothing
       // after them.
       r.EntryCount = 0x7FFFFFFF;
       r.Block2Cut = EntriesEnd(r);
     },
     true,
     [](RecipeSnapshot& s) {
       const auto materials = s.Materials;
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = materials;
     }},
    {"block 2 ends right after a kind byte",
     [](RciRecipe& r) { r.Block2Cut = EntriesEnd(r) - EntryBytes(r.Entries[1]).size() + 1; }, true,
     [](RecipeSnapshot& s) {
       // Of the group only its kind byte is left. The entry is added with that kind and empty
       // fields, and the load counts as complete.
       const auto first = s.Materials[0];
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = {first, {2}};
     }},
    {"block 2 ends right after a group title",
     [](RciRecipe& r) {
       r.Block2Cut =
           EntriesEnd(r) - EntryBytes(r.Entries[1]).size() + 2 + r.Entries[1].Title.size();
     },
     true,
     [](RecipeSnapshot& s) {
       // With kind, title length and title present the block may end: the group stands with its
       // title and no condiments. Compare the row below, where the names are there and the amounts
       // are not.
       const auto first = s.Materials[0];
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = {first, {2, "", "", Sjis("合わせ調味料"), {}}};
     }},
    {"block 2 ends between the condiment columns",
     [](RciRecipe& r) {
       // Takes away the second column with its 4-byte length. Names without amounts are an error,
       // although the cut falls on the edge of a field.
       r.Block2Cut = EntriesEnd(r) - rci::kLengthSize - r.Entries[1].Amounts.Bytes.size();
     },
     false,
     [](RecipeSnapshot& s) {
       const auto first = s.Materials[0];
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = {first, {2, "", "", Sjis("合わせ調味料"), {}}};
     }},
    {"block 2 ends right after the servings", [](RciRecipe& r) { r.Block2Cut = 1; }, true,
     [](RecipeSnapshot& s) {
       WithoutBlock2(s);
       s.Servings = 2;
     }},
    {"block 2 cut inside the entry count", [](RciRecipe& r) { r.Block2Cut = 3; }, false,
     [](RecipeSnapshot& s) {
       WithoutBlock2(s);
       s.Servings = 2;
     }},

    // Steps.
    {"steps of length 0 and below 0 are empty steps that count",
     [](RciRecipe& r) {
       // A negative step length is read as 0 here, unlike that of the condiment columns and the
       // additional information, which fail the load. The third step shows that parsing goes on at
       // the right byte behind the two empty ones.
       r.Steps = {{"", 0}, {"", -3}, {"a"}};
     },
     true,
     [](RecipeSnapshot& s) {
       s.Steps = {{}, {}, {"a"}};
     }},
    {"huge step count ends with the block",
     [](RciRecipe& r) {
       r.StepCount = 0x7FFFFFFF;
       r.Block2Cut = StepsEnd(r);
     },
     true,
     [](RecipeSnapshot& s) {
       // Copied before WithoutBlock2 clears them: the entries and steps in front of the cut
       // remain, and what would follow the steps is absent.
       const auto loaded = s;
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = loaded.Materials;
       s.Steps = loaded.Steps;
     }},
    {"step longer than the block: the step was added",
     [](RciRecipe& r) {
       r.Steps.push_back({"x", 1000});
     },
     false,
     [](RecipeSnapshot& s) {
       // A step is added to the recipe before its text is read. The text declares 1000 bytes and
       // fails, so a third, empty step stays behind the two good ones.
       const auto loaded = s;
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = loaded.Materials;
       s.Steps = loaded.Steps;
       s.Steps.push_back({});
     }},
    {"block 2 cut inside a step length",
     [](RciRecipe& r) { r.Block2Cut = EntriesEnd(r) + rci::kLengthSize + 2; }, false,
     [](RecipeSnapshot& s) {
       const auto loaded = s;
       WithoutBlock2(s);
       s.Servings = 2;
       s.Materials = loaded.Materials;
       // Two of the 4 bytes of the first step's length are there. The step had already been added
       // when reading its length failed, hence one empty step and not none.
       s.Steps = {{}};
     }},

    // Additional information.
    {"additional-information flag 1 with length 0: no lines",
     [](RciRecipe& r) { r.Additional = {}; }, true,
     [](RecipeSnapshot& s) { s.AdditionalInfo.clear(); }},
    {"additional-information flag 0", [](RciRecipe& r) { r.AdditionalFlag = 0; }, true,
     [](RecipeSnapshot& s) { s.AdditionalInfo.clear(); }},
    {"additional-information flag 9 counts as nonzero", [](RciRecipe& r) { r.AdditionalFlag = 9; },
     true, kSame},
    {"additional information of length below 0",
     [](RciRecipe& r) {
       r.Additional = {"", -1};
     },
     false,
     [](RecipeSnapshot& s) {
       // The failure comes after the entries and steps, which therefore stay. The dish photograph
       // and the author texts lie behind it in the block and are not reached.
       s.AdditionalInfo.clear();
       s.HasDishPhoto = 0;
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},

    // Photographs.
    {"dish photograph flag 0: no picture, the author part follows",
     [](RciRecipe& r) { r.DishPhotoFlag = 0; }, true,
     [](RecipeSnapshot& s) {
       s.HasDishPhoto = 0;
       s.DishPhoto = {};
     }},
    {"dish photograph flag 7 is held as it is", [](RciRecipe& r) { r.DishPhotoFlag = 7; }, true,
     [](RecipeSnapshot& s) { s.HasDishPhoto = 7; }},
    {"dish photograph that is not a JPEG image",
     [](RciRecipe& r) { r.DishPhoto = {"not a picture"}; }, false,
     [](RecipeSnapshot& s) {
       // HasDishPhoto is left at 1: the flag is stored before the image is read, so a failed load
       // can hold the flag without a picture. The author part comes after the photograph and stays
       // empty.
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"dish photograph of length 0", [](RciRecipe& r) { r.DishPhoto = {}; }, false,
     [](RecipeSnapshot& s) {
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"dish photograph of length below 0", [](RciRecipe& r) { r.DishPhoto.Length = -1; }, false,
     [](RecipeSnapshot& s) {
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"dish photograph longer than the block", [](RciRecipe& r) { r.DishPhoto.Length = 100000; },
     false,
     [](RecipeSnapshot& s) {
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"block 2 ends right after a nonzero dish photograph flag",
     [](RciRecipe& r) {
       r.DishPhotoFlag = 1;
       // The full block less the image, its 4-byte length and the 10 bytes of the author part ends
       // exactly behind the flag. The size is taken before the cut is stored, so it is that of the
       // whole block.
       r.Block2Cut =
           BuildBlock2(r).size() - r.DishPhoto.Bytes.size() - rci::kLengthSize - AuthorPartSize(r);
     },
     false,
     [](RecipeSnapshot& s) {
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"block 2 ends right after a dish photograph flag 0",
     [](RciRecipe& r) {
       r.DishPhotoFlag = 0;
       r.Block2Cut = BuildBlock2(r).size() - AuthorPartSize(r);
     },
     true,
     [](RecipeSnapshot& s) {
       // With flag 0 nothing is promised, so the block may end here and the load succeeds. The
       // author's name from block 1 stays, while the three texts are empty.
       s.HasDishPhoto = 0;
       s.DishPhoto = {};
       s.Detail1 = s.Detail2 = s.Detail3 = "";
     }},
    {"author photograph that is not a JPEG image",
     [](RciRecipe& r) {
       r.AuthorPhotoFlag = 1;
       // Begins with a JPEG's start marker but holds no image, so the decoder has to refuse it; a
       // check of the first two bytes alone would let it through. The flag read before it is kept.
       r.AuthorPhoto = {"\xFF\xD8 but no more"};
     },
     false, [](RecipeSnapshot& s) { s.MakerHasPhoto = 1; }},
    {"block 2 ends right after a nonzero author photograph flag",
     [](RciRecipe& r) {
       r.AuthorPhotoFlag = 1;
       // Full() gives no author photograph, so the block built with flag 1 ends with a 4-byte
       // length of an empty image. Dropping those 4 bytes leaves the flag as the last byte.
       r.Block2Cut = BuildBlock2(r).size() - rci::kLengthSize;
     },
     false, [](RecipeSnapshot& s) { s.MakerHasPhoto = 1; }},
    {"block 2 cut inside an author text",
     [](RciRecipe& r) { r.Block2Cut = BuildBlock2(r).size() - 5; }, false,
     [](RecipeSnapshot& s) { s.Detail1 = s.Detail3 = ""; }},

    // The frame of the blocks.
    {"L1 below 0", [](RciRecipe& r) { r.Block1Length = -1; }, false,
     [](RecipeSnapshot& s) { s = RecipeSnapshot{}; }},
    {"L1 larger than the bytes after it", [](RciRecipe& r) { r.Block1Length = 0x7FFFFFFF; }, false,
     [](RecipeSnapshot& s) { s = RecipeSnapshot{}; }},
    {"file ends right after the signature", [](RciRecipe& r) { r.FileCut = rci::kSignatureSize; },
     false, [](RecipeSnapshot& s) { s = RecipeSnapshot{}; }},
    {"file ends inside L1", [](RciRecipe& r) { r.FileCut = rci::kSignatureSize + 3; }, false,
     [](RecipeSnapshot& s) { s = RecipeSnapshot{}; }},
    {"file ends right after block 1", [](RciRecipe& r) { r.FileCut = Block2LengthOffset(r); },
     false, WithoutBlock2},
    {"L2 below 0", [](RciRecipe& r) { r.Block2Length = -1; }, false, WithoutBlock2},
    {"L2 larger than the bytes after it", [](RciRecipe& r) { r.Block2Length = 0x7FFFFFFF; }, false,
     WithoutBlock2},
    {"blocks that are not coded do not load as the recipe",
     [](RciRecipe& r) { r.CodeBlocks = false; }, false, nullptr},
};

// GoogleTest finds this by its name and prints the case's name in messages, in place of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

// Runs one row: describe, build, load, compare. The return value and three views of the reason
// (its kind, Damaged() and whether there is a detail) must agree: none of them may report a
// failure when the load succeeded, nor stay silent when it failed.
TEST_P(LoadTable, LoadsToTheExpectedModel) {
  const LoadCase& c = GetParam();
  RciRecipe description = Full();
  c.describe(description);
  const LoadResult result = LoadBytes(BuildRciFile(description));
  EXPECT_EQ(result.loaded, c.loads);
  EXPECT_EQ(result.reason.kind == LoadFailureKind::kNone, c.loads);
  EXPECT_EQ(result.reason.Damaged(), !c.loads);
  EXPECT_EQ(result.reason.detail.empty(), c.loads) << result.reason.detail;
  // The row with blocks that are not coded has no expected model: decoding turns them into bytes
  // whose meaning is not fixed by the table, only that they do not load.
  if (!c.expect) return;
  RecipeSnapshot expected = FullLoaded();
  c.expect(expected);
  EXPECT_EQ(result.recipe, expected);
}

INSTANTIATE_TEST_SUITE_P(RecipeLoader, LoadTable, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                           // GoogleTest accepts letters, digits and underscores in such names and
                           // demands that they be unique. Other characters become underscores, and
                           // the index in front keeps two rows apart even if their names then
                           // agree: row 0 is 0_full_recipe.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return std::to_string(info.index) + "_" + name;
                         });

// Where fields start, as offsets in the file of a description like Full().
std::size_t Block2Start(const RciRecipe& r) { return Block2LengthOffset(r) + rci::kLengthSize; }

// Walks block 1 up to the cost: genre and extra byte, the dish name with its length byte, the
// author flag, the author name and the catch phrase with their length bytes, the cost flag. For
// Full() that is 30 + 2 + 1 + 8 + 1 + 1 + 8 + 1 + 12 + 1 = 65. It holds only while the author flag
// is set, as the name is absent otherwise.
std::size_t CostAt(const RciRecipe& r) {
  return rci::kBlock1Offset + 2 + 1 + r.DishName.size() + 1 + 1 + r.AuthorName.size() + 1 +
         r.CatchPhrase.size() + 1;
}

// Behind the 2-byte cost comes the one-byte cooking-time index, then the extension's length: 65 +
// 2 + 1 = 68 for Full(). This is the place of the length field, not of the extension's first byte.
std::size_t ExtensionAt(const RciRecipe& r) { return CostAt(r) + rci::kWordSize + 1; }

// The names length of entry 2, the condiment group of Full().
std::size_t CondimentNamesAt(const RciRecipe& r) {
  // In order: servings, entry count, the whole first entry, then the group's kind byte, the length
  // byte of its title and the title.
  return Block2Start(r) + 1 + rci::kLengthSize + EntryBytes(r.Entries[0]).size() + 1 + 1 +
         r.Entries[1].Title.size();
}

// Counts the additional information with its flag and length, then the photograph's flag, so it
// holds while the additional flag is nonzero. The result is the offset of the photograph's 4-byte
// length; the image starts 4 bytes later.
std::size_t DishPhotoAt(const RciRecipe& r) {
  return Block2Start(r) + StepsEnd(r) + 1 + rci::kLengthSize + r.Additional.Bytes.size() + 1;
}

std::string N(std::size_t value) { return std::to_string(value); }

// One row of the damage table. The expected text is computed from the described recipe, since the
// offsets and sizes in it follow from the lengths of the recipe's own texts and images.
struct DamageCase {
  const char* name;
  std::function<void(RciRecipe&)> describe;
  LoadFailureKind kind;
  std::function<std::string(const RciRecipe&)> detail;  // of the described recipe
};

// The offsets count from the start of the file, also for fields inside a block or the extension.
// For a span that is too long the byte named is that of its length field, and the bytes left are
// counted from behind that field.
const DamageCase kDamageCases[] = {
    // The frame of the blocks.
    {"file ends right after the signature", [](RciRecipe& r) { r.FileCut = rci::kSignatureSize; },
     LoadFailureKind::kEndsBefore,
     [](const RciRecipe&) { return "the file ends before block 1 (byte 26)"; }},
    {"file ends inside L1", [](RciRecipe& r) { r.FileCut = rci::kSignatureSize + 3; },
     LoadFailureKind::kEndsInLength,
     [](const RciRecipe&) { return "the file ends inside the length of block 1 (byte 26)"; }},
    {"L1 below 0", [](RciRecipe& r) { r.Block1Length = -1; }, LoadFailureKind::kNegativeLength,
     [](const RciRecipe&) { return "the length of block 1 is negative, -1 (byte 26)"; }},
    {"L1 larger than the file", [](RciRecipe& r) { r.Block1Length = 0x7FFFFFFF; },
     LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // The declared number is 0x7FFFFFFF in decimal. Left is what follows the signature and L1:
       // the file's size less 30.
       return "the file ends inside block 1 (byte 26: 2147483647 bytes declared, " +
              N(BuildRciFile(r).size() - rci::kBlock1Offset) + " left)";
     }},
    {"file ends right after block 1", [](RciRecipe& r) { r.FileCut = Block2LengthOffset(r); },
     LoadFailureKind::kEndsBefore,
     [](const RciRecipe& r) {
       return "the file ends before block 2 (byte " + N(Block2LengthOffset(r)) + ")";
     }},
    {"L2 larger than the file", [](RciRecipe& r) { r.Block2Length = 1000; },
     LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       return "the file ends inside block 2 (byte " + N(Block2LengthOffset(r)) +
              ": 1000 bytes declared, " + N(BuildBlock2(r).size()) + " left)";
     }},

    // Block 1 and its extension.
    {"block 1 cut inside the dish name", [](RciRecipe& r) { r.Block1Cut = 2 + 1 + 3; },
     LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // Block 1 starts at byte 30, and genre and extra byte come first, so the name's length byte
       // is byte 32. The cut keeps 6 bytes of the block: those two, the length and 3 of the name's
       // 8.
       return "block 1 ends inside the dish name (byte 32: " + N(r.DishName.size()) +
              " bytes declared, 3 left)";
     }},
    {"block 1 cut inside the cost",
     [](RciRecipe& r) { r.Block1Cut = CostAt(r) - rci::kBlock1Offset + 1; },
     LoadFailureKind::kEndsInNumber,
     [](const RciRecipe& r) { return "block 1 ends inside the cost (byte " + N(CostAt(r)) + ")"; }},
    {"block 1 cut inside the extension length",
     [](RciRecipe& r) { r.Block1Cut = ExtensionAt(r) - rci::kBlock1Offset + 2; },
     LoadFailureKind::kEndsInLength,
     [](const RciRecipe& r) {
       return "block 1 ends inside the length of the extension (byte " + N(ExtensionAt(r)) + ")";
     }},
    {"extension longer than block 1", [](RciRecipe& r) { r.ExtensionLength = 1000; },
     LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // The 6 bytes are the whole extension: a flag and a 2-byte number for the cooking time, and
       // the same for the calories.
       return "block 1 ends inside the extension (byte " + N(ExtensionAt(r)) +
              ": 1000 bytes declared, 6 left)";
     }},
    {"extension cut inside the minutes", [](RciRecipe& r) { r.ExtensionCut = 2; },
     LoadFailureKind::kEndsInNumber,
     [](const RciRecipe& r) {
       // A number is reported at its own first byte: behind the extension's 4-byte length and the
       // flag, 68 + 4 + 1 = 73 for Full().
       return "the extension ends inside the cooking time (byte " +
              N(ExtensionAt(r) + rci::kLengthSize + 1) + ")";
     }},

    // Block 2.
    {"block 2 cut inside the entry count", [](RciRecipe& r) { r.Block2Cut = 3; },
     LoadFailureKind::kEndsInNumber,
     [](const RciRecipe& r) {
       return "block 2 ends inside the entry count (byte " + N(Block2Start(r) + 1) + ")";
     }},
    {"block 2 cut inside the name of entry 1",
     [](RciRecipe& r) { r.Block2Cut = 1 + 4 + 1 + 1 + 2; }, LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // The name's length byte comes after servings (1), entry count (4) and kind (1), so at 6.
       // The cut at 9 leaves two of the name's 10 bytes.
       return "block 2 ends inside the name of entry 1 (byte " + N(Block2Start(r) + 6) + ": " +
              N(r.Entries[0].Name.size()) + " bytes declared, 2 left)";
     }},
    {"condiment names of length below 0",
     [](RciRecipe& r) {
       r.Entries[1].Names = {"", -7};
     },
     LoadFailureKind::kNegativeLength,
     [](const RciRecipe& r) {
       return "the length of the condiment names of entry 2 is negative, -7 (byte " +
              N(CondimentNamesAt(r)) + ")";
     }},
    {"block 2 ends between the condiment columns",
     [](RciRecipe& r) {
       r.Block2Cut = EntriesEnd(r) - rci::kLengthSize - r.Entries[1].Amounts.Bytes.size();
     },
     LoadFailureKind::kEndsBefore,
     [](const RciRecipe& r) {
       // The cut itself is the place where the length of the amounts should have begun. Entries
       // are numbered from 1 in these texts, so the second in the list is entry 2.
       return "block 2 ends before the condiment amounts of entry 2 (byte " +
              N(Block2Start(r) + *r.Block2Cut) + ")";
     }},
    {"condiment group with fewer amounts than names",
     [](RciRecipe& r) { r.Entries[1].Amounts.Bytes = Sjis("少々"); },
     LoadFailureKind::kFewerAmounts,
     [](const RciRecipe& r) {
       // The place named is the length field of the amounts, behind the names' length and text.
       // The counts are lines: one amount for two names.
       return "fewer lines in the condiment amounts of entry 2 than names: 1 for 2 (byte " +
              N(CondimentNamesAt(r) + rci::kLengthSize + r.Entries[1].Names.Bytes.size()) + ")";
     }},
    {"block 2 cut inside the length of step 1",
     [](RciRecipe& r) { r.Block2Cut = EntriesEnd(r) + rci::kLengthSize + 2; },
     LoadFailureKind::kEndsInLength,
     [](const RciRecipe& r) {
       return "block 2 ends inside the length of the text of step 1 (byte " +
              N(Block2Start(r) + EntriesEnd(r) + rci::kLengthSize) + ")";
     }},
    {"text of step 3 longer than block 2",
     [](RciRecipe& r) {
       r.Steps.push_back({"x", 1000});
     },
     LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // StepsEnd already includes the false step with its 4-byte length and its one real byte, so
       // going back by 5 gives the place of that length. More than one byte is left behind it,
       // because the additional information, the photograph and the author part still follow.
       const std::size_t at = StepsEnd(r) - rci::kLengthSize - 1;
       return "block 2 ends inside the text of step 3 (byte " + N(Block2Start(r) + at) +
              ": 1000 bytes declared, " + N(BuildBlock2(r).size() - at - rci::kLengthSize) +
              " left)";
     }},
    {"additional information of length below 0",
     [](RciRecipe& r) {
       r.Additional = {"", -1};
     },
     LoadFailureKind::kNegativeLength,
     [](const RciRecipe& r) {
       return "the length of the additional information is negative, -1 (byte " +
              N(Block2Start(r) + StepsEnd(r) + 1) + ")";
     }},
    {"block 2 cut inside author text 2",
     [](RciRecipe& r) { r.Block2Cut = BuildBlock2(r).size() - 5; }, LoadFailureKind::kEndsInSpan,
     [](const RciRecipe& r) {
       // Text 2 is the second in the file, which holds detail 1. The author part of Full() is 10
       // bytes, and cutting 5 leaves a length byte, d2, another length byte and the letter d. The
       // second length byte is thus 2 before the cut, with 1 of its 2 bytes left.
       return "block 2 ends inside author text 2 (byte " + N(Block2Start(r) + *r.Block2Cut - 2) +
              ": 2 bytes declared, 1 left)";
     }},

    // Photographs.
    {"block 2 ends right after a nonzero dish photograph flag",
     [](RciRecipe& r) { r.Block2Cut = DishPhotoAt(r) - Block2Start(r); },
     LoadFailureKind::kEndsBefore,
     [](const RciRecipe& r) {
       return "block 2 ends before the dish photograph (byte " + N(DishPhotoAt(r)) + ")";
     }},
    {"dish photograph of length 0", [](RciRecipe& r) { r.DishPhoto = {}; },
     LoadFailureKind::kEmptyPhotograph,
     [](const RciRecipe& r) {
       return "the dish photograph is empty (byte " + N(DishPhotoAt(r)) + ")";
     }},
    {"dish photograph of length below 0", [](RciRecipe& r) { r.DishPhoto.Length = -1; },
     LoadFailureKind::kNegativeLength,
     [](const RciRecipe& r) {
       return "the length of the dish photograph is negative, -1 (byte " + N(DishPhotoAt(r)) + ")";
     }},
    {"dish photograph that is not a JPEG image", [](RciRecipe& r) { r.DishPhoto = {"no picture"}; },
     LoadFailureKind::kInvalidJpeg,
     [](const RciRecipe& r) {
       // An invalid image is reported by the range of its own bytes, without the length field. The
       // text given is 10 bytes long, hence first to first + 9, and it starts with the letters n
       // and o, 0x6e and 0x6f.
       const std::size_t first = DishPhotoAt(r) + rci::kLengthSize;
       return "the dish photograph is not a valid JPEG: Not a JPEG file: starts with 0x6e 0x6f "
              "(bytes " +
              N(first) + ".." + N(first + 9) + ")";
     }},
    {"author photograph cut after its header",
     [](RciRecipe& r) {
       r.AuthorPhotoFlag = 1;
       r.AuthorPhoto = {MakeJpeg(8, 8, 1).substr(0, 20)};
     },
     LoadFailureKind::kInvalidJpeg,
     [](const RciRecipe& r) {
       // The author photograph is the last field of block 2, so its 20 bytes are the last 20 of
       // the block, last - 19 to last. The message's middle part is taken from the reference
       // decoder, so the test does not fix libjpeg's wording for a cut image.
       const std::size_t last = Block2Start(r) + BuildBlock2(r).size() - 1;
       return "the author photograph is not a valid JPEG: " +
              DecodeJpegInFull(r.AuthorPhoto.Bytes).Error + " (bytes " + N(last - 19) + ".." +
              N(last) + ")";
     }},
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamageTable : public ::testing::TestWithParam<DamageCase> {};

// Checks the failure's description, while the load table checks the model. The detail is compared
// as a whole, so a change of wording or a shift by one byte shows.
TEST_P(DamageTable, SaysWhatIsBrokenAndWhere) {
  const DamageCase& c = GetParam();
  RciRecipe description = Full();
  c.describe(description);
  const LoadResult result = LoadBytes(BuildRciFile(description));
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(result.reason.kind, c.kind);
  EXPECT_TRUE(result.reason.Damaged());
  EXPECT_EQ(result.reason.detail, c.detail(description));
}

INSTANTIATE_TEST_SUITE_P(RecipeLoader, DamageTable, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return std::to_string(info.index) + "_" + name;
                         });

// A stream whose source fails after its first bytes, as a disk error would.
class FailingBuffer : public std::streambuf {
 public:
  // The text must not be empty: underflow returns its first character and promises at least one
  // byte to read.
  explicit FailingBuffer(std::string first) : first_(std::move(first)) {}

 protected:
  // The first call offers the whole text as the buffer. The stream calls again once it is used up,
  // and that second call raises. std::istream's own reads catch such an exception and set badbit
  // instead of passing it on.
  int_type underflow() override {
    if (served_) throw std::runtime_error("input/output error");
    served_ = true;
    setg(first_.data(), first_.data(), first_.data() + first_.size());
    return traits_type::to_int_type(first_[0]);
  }

 private:
  std::string first_;
  bool served_ = false;
};

TEST(RecipeLoader, ReadErrorSaysHowFarTheFileWasRead) {
  // Exactly the signature and L1, 30 bytes, can be read. The error strikes when block 1 is asked
  // for, which is why the message names byte 30.
  FailingBuffer buffer(BuildRciFile(Full()).substr(0, rci::kBlock1Offset));
  std::istream stream(&buffer);
  TRecipeManagement recipe;
  LoadFailure reason;
  EXPECT_FALSE(recipe.LoadFromStream(stream, &reason));
  EXPECT_EQ(reason.kind, LoadFailureKind::kReadError);
  EXPECT_EQ(reason.detail, "the file cannot be read after byte 30: read error");
}

// The file route reads with its own code (only the declared bytes, at
// offsets); every case must load from a file as it loads from a stream.
TEST(RecipeLoader, EveryCaseLoadsFromAFileAsFromAStream) {
  ScratchDir dir;
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    RciRecipe description = Full();
    c.describe(description);
    const std::string bytes = BuildRciFile(description);
    const LoadResult from_stream = LoadBytes(bytes);
    TRecipeManagement recipe;
    LoadFailure reason;
    const bool loaded = recipe.LoadFromFile(dir.Write("case.rci", bytes), &reason);
    EXPECT_EQ(loaded, from_stream.loaded);
    EXPECT_EQ(reason.kind, from_stream.reason.kind);
    EXPECT_EQ(reason.detail, from_stream.reason.detail);
    EXPECT_EQ(Snapshot(recipe), from_stream.recipe);
  }
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    RciRecipe description = Full();
    c.describe(description);
    TRecipeManagement recipe;
    LoadFailure reason;
    EXPECT_FALSE(recipe.LoadFromFile(dir.Write("case.rci", BuildRciFile(description)), &reason));
    EXPECT_EQ(reason.kind, c.kind);
    EXPECT_EQ(reason.detail, c.detail(description));
  }
  // A file cut at any length must fail, even where only the last byte is gone: the declared
  // lengths then ask for more than the file holds. This differs from a row with Block2Cut, where
  // the block itself is shorter and L2 says so.
  const std::string file = BuildRciFile(Full());
  for (std::size_t size = 0; size < file.size(); ++size) {
    TRecipeManagement recipe;
    ASSERT_FALSE(recipe.LoadFromFile(dir.Write("cut.rci", file.substr(0, size)))) << size;
  }
}

// A file is read in one call up to a size most recipes stay under, and
// past it in a second: recipes on either side of that size, and cut at and
// around it, load from a file as from a stream, with bytes after block 2
// ignored.
TEST(RecipeLoader, LargeFilesLoadFromAFileAsFromAStream) {
  ScratchDir dir;
  for (const std::size_t additional :
       {std::size_t{0}, std::size_t{65000}, std::size_t{70000}, std::size_t{300000}}) {
    RciRecipe description = Full();
    description.AdditionalFlag = 1;
    // The additional information serves as filler of any size, and it stands before the
    // photograph, so a larger one moves the photograph and the author part further back in the
    // file.
    description.Additional.Bytes.assign(additional, 'a');
    const std::string file = BuildRciFile(description);
    for (const std::string& bytes : {file, file + std::string(100000, 'x')}) {
      SCOPED_TRACE(std::to_string(additional) + " " + std::to_string(bytes.size()));
      const LoadResult from_stream = LoadBytes(bytes);
      EXPECT_TRUE(from_stream.loaded);
      TRecipeManagement recipe;
      EXPECT_TRUE(recipe.LoadFromFile(dir.Write("large.rci", bytes)));
      EXPECT_EQ(Snapshot(recipe), from_stream.recipe);
    }
    for (const std::size_t cut : {std::size_t{64 * 1024 - 1}, std::size_t{64 * 1024 + 26},
                                  std::size_t{64 * 1024 + 27}, file.size() - 1}) {
      // For a small file these cuts may lie at or behind its end, where substr would give the
      // whole file, and that loads. The last cut, one byte short, applies to every size.
      if (cut >= file.size()) continue;
      TRecipeManagement recipe;
      EXPECT_FALSE(recipe.LoadFromFile(dir.Write("cut.rci", file.substr(0, cut)))) << cut;
    }
  }
}

// A long file is read in pieces on the pool's threads: whole, with data
// behind it, and cut inside a piece, at a piece's end and one byte before
// the end, it loads (or fails, with the same detail) as from a stream.
TEST(RecipeLoader, LongFilesReadInPiecesLoadAsFromAStream) {
  ScratchDir dir;
  RciRecipe description = Full();
  description.AdditionalFlag = 1;
  // Six MiB of text make the file long enough to be split, also when it is cut in the middle at
  // about 2 or 3 MiB.
  description.Additional.Bytes.assign(std::size_t{6} << 20, 'a');
  const std::string file = BuildRciFile(description);
  const std::size_t mb = std::size_t{1} << 20;
  std::vector<std::string> files = {file, file + std::string(100000, 'x')};
  for (const std::size_t cut : {3 * mb + 12345, 64 * 1024 + 26 + 2 * mb, file.size() - 1})
    files.push_back(file.substr(0, cut));
  ThreadPool pool(4);
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes.size());
    const LoadResult from_stream = LoadBytes(bytes);
    const std::string path = dir.Write("long.rci", bytes);
    // A null pool must give the same result as four threads. The cast gives both elements of the
    // list one type, ThreadPool*, which the loop needs to deduce it.
    for (ThreadPool* on : {static_cast<ThreadPool*>(nullptr), &pool}) {
      TRecipeManagement recipe;
      LoadFailure reason;
      EXPECT_EQ(recipe.LoadFromFile(path, &reason, on), from_stream.loaded);
      EXPECT_EQ(reason.kind, from_stream.reason.kind);
      EXPECT_EQ(reason.detail, from_stream.reason.detail);
      EXPECT_EQ(Snapshot(recipe), from_stream.recipe);
    }
  }
}

// APP2 segments of `size` payload bytes (at most 65533) put after the start
// marker, `count` of them: a JPEG as large as wanted whose image is small,
// and which libjpeg skips over segment by segment.
std::string WithAppSegments(const std::string& jpeg, int count, std::size_t size) {
  // Each segment is a 2-byte marker, a 2-byte length and the payload. The length counts its own
  // two bytes, so 65533 bytes of payload give 65535, the largest number that fits.
  std::string segments;
  for (int i = 0; i < count; ++i) {
    segments += "\xFF\xE2";
    segments += static_cast<char>((size + 2) >> 8);
    segments += static_cast<char>((size + 2) & 0xFF);
    // The values run from 0 to 250, so the payload holds no FF that could look like a marker. They
    // also depend on the segment's number, so that a piece read into the wrong place changes the
    // picture's bytes.
    for (std::size_t k = 0; k < size; ++k) segments += static_cast<char>((k * 7 + i) % 251);
  }
  return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

// A RecipeSnapshot describes a picture by width, height and components. The bytes kept of both
// pictures and the UUID are held beside it, because a mistake in joining pieces can leave the
// picture's size right and its bytes wrong.
struct PhotoLoad {
  LoadResult result;
  std::string dish, author;
  Uuid uuid{};
};

PhotoLoad LoadFileWith(const std::string& path, ThreadPool* pool) {
  TRecipeManagement recipe;
  PhotoLoad load;
  load.result.loaded = recipe.LoadFromFile(path, &load.result.reason, pool);
  load.result.recipe = Snapshot(recipe);
  load.dish = recipe.DishPhoto.Jpeg;
  load.author = recipe.Maker.Photo.Jpeg;
  load.uuid = recipe.LoadedUuid;
  return load;
}

// Compares the failure's text as well, so loads that fail have to fail at the same byte on both
// routes.
void ExpectTheSameLoad(const PhotoLoad& got, const PhotoLoad& expected) {
  EXPECT_EQ(got.result.loaded, expected.result.loaded);
  EXPECT_EQ(got.result.reason.kind, expected.result.reason.kind);
  EXPECT_EQ(got.result.reason.detail, expected.result.reason.detail);
  EXPECT_EQ(got.result.recipe, expected.result.recipe);
  EXPECT_EQ(got.dish, expected.dish);
  EXPECT_EQ(got.author, expected.author);
  EXPECT_EQ(got.uuid, expected.uuid);
}

// The file route reads block 2 as its parse reaches it, a photograph in
// pieces up to its image's end, and skips what follows the end unread. Over
// photographs larger than a piece, bytes after an image's end inside and
// beyond the read-ahead and a piece, fields across the read-ahead's edge and
// damaged or endless images, it loads as a stream does (which reads every
// declared byte), on the calling thread and on a pool; and bytes after an
// image's end change neither the pictures nor the identity of the load.
TEST(RecipeLoader, PhotographsReadInPiecesLoadAsFromAStream) {
  const std::string small = MakeJpeg(16, 8, 3);
  // 24 segments of 65537 bytes with marker and length make 1572888 bytes, more than the 1048576 of
  // one MiB, while the image itself stays at 16 x 8.
  const std::string large = WithAppSegments(small, 24, 65533);  // 1.5 MB
  const std::size_t mb = std::size_t{1} << 20;
  std::string damaged = large;
  // The changed byte is 40 before the end, in the small image behind the skipped segments, and so
  // beyond the first MiB of the photograph.
  damaged[damaged.size() - 40] = '\xFF';
  const auto dish = [](std::string bytes) {
    // The bytes are captured by value: the function made here is stored in the table and called
    // after the parameter is gone.
    return [bytes](RciRecipe& r) { r.DishPhoto = {bytes}; };
  };
  const auto tail = [](std::size_t size) { return std::string(size, '\x5A'); };
  std::string names, amounts;
  // The names take 6000 x 6 = 36000 bytes and the amounts 6000 x 8 = 48000. The first column ends
  // before 64 KiB and the second runs past it, so the names must stay valid while the amounts are
  // read.
  for (int i = 0; i < 6000; ++i) names += "name\r\n", amounts += "amount\r\n";
  const struct {
    const char* name;
    std::function<void(RciRecipe&)> change;
    std::function<void(RciRecipe&)> without_tail;  // the same recipe less what is never used
  } cases[] = {
      {"a small photograph", dish(small), nullptr},
      {"a photograph larger than a piece", dish(large), nullptr},
      {"bytes after its end inside the read-ahead", dish(small + tail(1000)), dish(small)},
      {"bytes after its end beyond the read-ahead", dish(small + tail(200000)), dish(small)},
      {"bytes after its end beyond a piece", dish(small + tail(2 * mb + 5)), dish(small)},
      {"a large photograph with bytes after it", dish(large + tail(mb)), dish(large)},
      {"bytes after the author photograph's end",
       [&](RciRecipe& r) {
         r.DishPhoto = {large + tail(70000)};
         r.AuthorPhoto = {small + tail(3000)};
       },
       [&](RciRecipe& r) {
         r.DishPhoto = {large};
         r.AuthorPhoto = {small};
       }},
      {"a photograph that starts at the read-ahead's edge",
       [&](RciRecipe& r) {
         // One long step pushes the photograph to about 64 KiB into the block, so that its flag,
         // its length and its image lie around that edge.
         r.Steps = {{std::string(64 * 1024 - 40, 'a')}};
         r.DishPhoto = {small + tail(100)};
       },
       [&](RciRecipe& r) {
         r.Steps = {{std::string(64 * 1024 - 40, 'a')}};
         r.DishPhoto = {small};
       }},
      {"condiment names read before the read-ahead's edge, amounts after it",
       [&](RciRecipe& r) { r.Entries = {CondimentGroup("g", names, amounts)}; }, nullptr},
      {"a damaged photograph larger than a piece", dish(damaged + tail(1000)), nullptr},
      {"a photograph without an end marker, with bytes after it",
       dish(large.substr(0, large.size() - 2) + tail(300000)), nullptr},
      {"a photograph that declares more than block 2 holds",
       [&](RciRecipe& r) {
         // The second value is the declared length, a gigabyte, given apart from the few bytes
         // that are there. The load has to fail in the same way on both routes.
         r.DishPhoto = {small, 1 << 30};
       },
       nullptr},
  };
  ScratchDir dir;
  ThreadPool pool(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RciRecipe r = Full();
    // Every case has an author photograph too. It stands behind the dish photograph, so the loader
    // must find the right place again after skipping what follows the first image.
    r.AuthorPhotoFlag = 1;
    r.AuthorPhoto = {MakeJpeg(8, 8, 1)};
    c.change(r);
    const std::string bytes = BuildRciFile(r);
    std::istringstream stream(bytes);
    TRecipeManagement streamed;
    PhotoLoad expected;
    expected.result.loaded = streamed.LoadFromStream(stream, &expected.result.reason);
    expected.result.recipe = Snapshot(streamed);
    expected.dish = streamed.DishPhoto.Jpeg;
    expected.author = streamed.Maker.Photo.Jpeg;
    expected.uuid = streamed.LoadedUuid;
    const std::string path = dir.Write("photo.rci", bytes);
    ExpectTheSameLoad(LoadFileWith(path, nullptr), expected);
    ExpectTheSameLoad(LoadFileWith(path, &pool), expected);
    // The recipe without the unused bytes must match in everything, the UUID included. It is
    // changed from a fresh Full(), so nothing of `change` carries over.
    if (c.without_tail) {
      RciRecipe plain = Full();
      plain.AuthorPhotoFlag = 1;
      plain.AuthorPhoto = {MakeJpeg(8, 8, 1)};
      c.without_tail(plain);
      ExpectTheSameLoad(LoadFileWith(dir.Write("plain.rci", BuildRciFile(plain)), nullptr),
                        expected);
    }
  }
}

// A photograph's field that declares a gigabyte after a small JPEG, in a
// sparse file, with the author's texts and photograph after the field: the
// load skips the gigabyte unread and loads what a file without it loads.
// The bytes after the hole are coded at their place in the block.
TEST(RecipeLoader, AFieldDeclaringAGigabyteAfterItsImageLoadsAsWithoutIt) {
  RciRecipe r = Full();
  r.AuthorPhotoFlag = 1;
  r.AuthorPhoto = {MakeJpeg(8, 8, 1)};
  const std::string jpeg = r.DishPhoto.Bytes;
  ScratchDir dir;
  const PhotoLoad expected = LoadFileWith(dir.Write("plain.rci", BuildRciFile(r)), nullptr);
  ASSERT_TRUE(expected.result.loaded);

  // A hole of 2^30 bytes plus the small image still fits the signed 32-bit lengths of the format,
  // whose largest value is 2^31 - 1.
  const std::size_t hole = std::size_t{1} << 30;
  RciRecipe holed = r;
  holed.DishPhoto.Length = static_cast<std::int32_t>(jpeg.size() + hole);
  // The block is built with the long length declared but without the bytes themselves. It is not
  // yet coded, which is what lets the search below find the image in it.
  const std::string block2 = BuildBlock2(holed);
  holed.Block2Length = static_cast<std::int32_t>(block2.size() + hole);
  const std::string file = BuildRciFile(holed);
  const std::size_t block2_start = Block2LengthOffset(holed) + rci::kLengthSize;
  // The place in the block just behind the image, where the hole begins. Up to here the coded file
  // can be used as it is, since its bytes keep their places.
  const std::size_t split = block2.find(jpeg) + jpeg.size();
  std::string after = block2.substr(split);
  // Coding is an XOR with a keystream that depends on the position in the block, so the same call
  // codes and decodes. The hole moves these bytes from `split` to split + hole, and they have to
  // be coded for that place.
  RciDecodeAt(reinterpret_cast<std::uint8_t*>(after.data()), after.size(), split + hole);
  const std::string path = dir.Write("holed.rci", file.substr(0, block2_start + split));
  {
    // Opened without truncation, so the first part just written stays. Writing a gigabyte behind
    // its end makes the file sparse: the gap takes no disk space and reads as zeros.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(
        ::pwrite(fd, after.data(), after.size(), static_cast<off_t>(block2_start + split + hole)),
        static_cast<ssize_t>(after.size()));
    ::close(fd);
  }
  // The UUIDs are compared too, so the skipped gigabyte must not enter the identity of the load.
  ExpectTheSameLoad(LoadFileWith(path, nullptr), expected);
}

// The highest memory use of the whole process so far, not its present use; on Linux the value is
// in kilobytes.
long PeakResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A recipe at the start of a sparse 4 GiB file: the loader reads the
// declared blocks and nothing of what follows (which it once read whole:
// 4.2 GB of memory and 16 s).
TEST(RecipeLoader, DataBehindBlock2IsNeverRead) {
  ScratchDir dir;
  const std::string path = dir.Write("sparse.rci", BuildRciFile(Full()));
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Extends the file to 4 GiB with a hole. The recipe at the start is untouched, and the lengths
    // of its blocks still describe only its own bytes.
    ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
    ::close(fd);
  }
  const long before = PeakResidentKilobytes();
  TRecipeManagement recipe;
  EXPECT_TRUE(recipe.LoadFromFile(path));
  EXPECT_EQ(Snapshot(recipe), FullLoaded());
  // The bound is 64 MiB, in kilobytes: ample for a small recipe and far below what reading the
  // file whole would take.
  EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);

  // A stream that never ends after the recipe is read as far as block 2.
  class RecipeThenEndless : public std::streambuf {
   public:
    explicit RecipeThenEndless(std::string recipe) : recipe_(std::move(recipe)), tail_(4096, 'x') {
      // The recipe is offered as the stream's first buffer. underflow is then called only when
      // more than the recipe is asked for, so tail_served remains 0 if the loader stops exactly at
      // the end of block 2.
      setg(recipe_.data(), recipe_.data(), recipe_.data() + recipe_.size());
    }
    std::size_t tail_served = 0;

   protected:
    int_type underflow() override {
      tail_served += tail_.size();
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
      return traits_type::to_int_type(tail_[0]);
    }

   private:
    std::string recipe_;
    std::string tail_;
  };
  RecipeThenEndless buffer(BuildRciFile(Full()));
  std::istream stream(&buffer);
  EXPECT_TRUE(recipe.LoadFromStream(stream));
  EXPECT_EQ(Snapshot(recipe), FullLoaded());
  EXPECT_EQ(buffer.tail_served, 0u);
}

TEST(RecipeLoader, WrongSignatureIsNotARecipeFile) {
  const std::string file = BuildRciFile(Full());
  std::string lower = file;
  // The comparison minds the case of letters. The other inputs are a signature one byte short, an
  // empty file and 100 zeros, so a file too short for the signature is reported as no recipe file,
  // not as a damaged one.
  lower[0] = 'm';
  for (const std::string& bytes :
       {lower, file.substr(0, rci::kSignatureSize - 1), std::string(), std::string(100, '\0')}) {
    TRecipeManagement recipe;
    // A good recipe is loaded first, so that the empty snapshot below shows the clearing and not
    // merely a fresh object.
    ASSERT_TRUE(LoadBytes(file, recipe).loaded);
    const LoadResult result = LoadBytes(bytes, recipe);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.reason.kind, LoadFailureKind::kNotRecipeFile);
    EXPECT_EQ(result.reason.detail, "");
    EXPECT_EQ(result.recipe, RecipeSnapshot{});  // cleared before the signature is read
  }
}

TEST(RecipeLoader, HugeLengthInASmallFileFailsAtOnce) {
  std::string bytes{rci::kSignature};
  bytes += LE32(0x7FFFFFFF);
  // The file is 100 bytes: 26 of signature, 4 of length and 70 of filler, which are the 70 left in
  // the message. The length is checked against what is there.
  bytes.resize(100, 'x');
  const LoadResult result = LoadBytes(bytes);
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(result.reason.detail,
            "the file ends inside block 1 (byte 26: 2147483647 bytes declared, 70 left)");
}

// A stream without end: a loader that read it whole would never return.
class EndlessBuffer : public std::streambuf {
 public:
  explicit EndlessBuffer(char fill) { chunk_.assign(4096, fill); }
  // Counts the bytes handed out in chunks of 4096, which is how the test below sees how far a
  // loader has read.
  std::size_t served = 0;

 protected:
  int_type underflow() override {
    served += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string chunk_;
};

TEST(RecipeLoader, SignatureIsCheckedBeforeTheRestIsRead) {
  EndlessBuffer buffer('x');
  std::istream stream(&buffer);
  TRecipeManagement recipe;
  LoadFailure reason;
  EXPECT_FALSE(recipe.LoadFromStream(stream, &reason));
  EXPECT_EQ(reason.kind, LoadFailureKind::kNotRecipeFile);
  // The signature fits in the first chunk, so a loader that stops at the mismatch asks for no
  // second one.
  EXPECT_LE(buffer.served, 4096u);
}

TEST(RecipeLoader, LoadsFromTheStreamsPosition) {
  std::istringstream stream("prefix" + BuildRciFile(Full()));
  // Skips the 6 bytes of the prefix. A loader that went back to the start of the stream would find
  // no signature there.
  stream.seekg(6);
  TRecipeManagement recipe;
  EXPECT_TRUE(recipe.LoadFromStream(stream));
  EXPECT_EQ(Snapshot(recipe), FullLoaded());
}

TEST(RecipeLoader, EveryShorterFileFailsAndNoDamageCrashes) {
  const std::string file = BuildRciFile(Full());
  TRecipeManagement recipe;
  // One recipe object serves for every load, so each of them also starts from what the failed load
  // before it left behind.
  for (std::size_t size = 0; size < file.size(); ++size)
    ASSERT_FALSE(LoadBytes(file.substr(0, size), recipe).loaded) << size;
  // Every flipped byte, once in the coded file and once in the decoded
  // blocks: the load answers true or false, and never raises.
  RciRecipe plain = Full();
  plain.CodeBlocks = false;
  for (const std::string& base : {file, BuildRciFile(plain)}) {
    for (std::size_t at = 0; at < base.size(); ++at) {
      std::string damaged = base;
      // Because the blocks are coded by XOR, flipping bits of a coded byte flips the same bits of
      // the decoded one. The loop also passes over the signature and both block lengths, which
      // turns the lengths into wrong, negative or huge values.
      damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
      std::istringstream stream(damaged);
      EXPECT_NO_THROW(recipe.LoadFromStream(stream)) << at;
    }
  }
}

TEST(RecipeLoader, ReloadLeavesNothingOfTheEarlierRecipe) {
  TRecipeManagement recipe;
  RciRecipe with_photo = Full();
  with_photo.AuthorPhotoFlag = 1;
  with_photo.AuthorPhoto = {MakeJpeg(JpegOptions())};
  ASSERT_TRUE(LoadBytes(BuildRciFile(with_photo), recipe).loaded);
  // Makes sure that there is an author photograph to lose; otherwise the comparison at the end
  // would prove nothing about it.
  ASSERT_FALSE(recipe.Maker.Photo.Empty());

  // A description with almost nothing set. It has no author, cost, entries or pictures, so
  // anything of the first recipe that survived would show in the snapshot.
  RciRecipe plain;
  plain.DishName = "x";
  plain.Steps = {{"s"}};
  const LoadResult result = LoadBytes(BuildRciFile(plain), recipe);
  ASSERT_TRUE(result.loaded);
  RecipeSnapshot expected;
  expected.Genre = 0;
  expected.DishName = "x";
  expected.Servings = 0;
  expected.Steps = {{"s"}};
  EXPECT_EQ(result.recipe, expected);
}

// One change event as a handler received it. The code is kept as an int, because a std::uint8_t
// would be printed as a character in a failure message.
struct Sent {
  const TManagementObject* sender;
  int code, position, detail;
  friend bool operator==(const Sent&, const Sent&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.code << "," << s.position << "," << s.detail << "}";
  }
};

TEST(RecipeLoader, SendsTheChangeCodesAsTheLoadProceeds) {
  std::vector<Sent> sent;
  TRecipeManagement recipe;
  // Added before the handlers are attached, so that this step is not recorded. The load then
  // clears a list of steps that is not empty.
  recipe.Steps.Add();
  const auto record = [&](TManagementObject& sender, std::uint8_t code, std::int32_t position,
                          std::int32_t detail) {
    sent.push_back({&sender, code, position, detail});
  };
  recipe.Materials.OnChange = record;
  recipe.Steps.OnChange = record;
  ASSERT_TRUE(LoadBytes(BuildRciFile(Full()), recipe).loaded);
  const TManagementObject* m = &recipe.Materials;
  const TManagementObject* s = &recipe.Steps;
  // The order is part of the contract. Both lists are cleared first, materials before steps. Then
  // each entry is announced when added and again for each field set, with positions counted from
  // 0. Steps report only that they were added, and condiments send nothing of their own.
  EXPECT_EQ(sent, (std::vector<Sent>{{m, kCodeCleared, 0, 0},
                                     {s, kCodeCleared, 0, 0},
                                     {m, kCodeEntryAdded, 0, 0},
                                     {m, kCodeEntryChanged, 0, kDetailKind},
                                     {m, kCodeEntryChanged, 0, kDetailName},
                                     {m, kCodeEntryChanged, 0, kDetailAmount},
                                     {m, kCodeEntryAdded, 1, 0},
                                     {m, kCodeEntryChanged, 1, kDetailKind},
                                     {m, kCodeEntryChanged, 1, kDetailTitle},
                                     {s, kCodeEntryAdded, 0, 0},
                                     {s, kCodeEntryAdded, 1, 0}}));
  recipe.Materials.OnChange = nullptr;
  recipe.Steps.OnChange = nullptr;
}

TEST(RecipeLoader, ErrorsInsideTheGuardGiveFalseErrorsBeforeItPassOut) {
  const std::string file = BuildRciFile(Full());
  // `throw_on` is the change code at which the handler raises, which decides how far the load has
  // come. `kind` and `detail` are checked only for errors that the load turns into false.
  struct Case {
    const char* name;
    int throw_on;
    std::function<void()> raise;
    bool passes_out;
    LoadFailureKind kind;
    const char* detail;
  };
  // The load clears the recipe before its guard begins, so an error from the clear reaches the
  // caller as an exception. Errors raised while entries are added end as a false result with a
  // reason, even for a thrown int, which has no text and is reported as unknown.
  const Case cases[] = {
      {"handler error while entries are added", kCodeEntryAdded,
       [] { throw std::runtime_error("handler"); }, false, LoadFailureKind::kStopped,
       "the load was stopped by an error: handler"},
      {"memory exhaustion", kCodeEntryChanged, [] { throw std::bad_alloc(); }, false,
       LoadFailureKind::kOutOfMemory, "not enough memory to load the file"},
      {"something that is no exception", kCodeEntryAdded, [] { throw 42; }, false,
       LoadFailureKind::kStopped, "the load was stopped by an error: unknown error"},
      {"handler error in the Clear before the guard", kCodeCleared,
       [] { throw std::runtime_error("handler"); }, true, LoadFailureKind::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecipeManagement recipe;
    recipe.Materials.OnChange = [&](TManagementObject&, std::uint8_t code, std::int32_t,
                                    std::int32_t) {
      if (code == c.throw_on) c.raise();
    };
    std::istringstream stream(file);
    if (c.passes_out) {
      EXPECT_ANY_THROW(recipe.LoadFromStream(stream));
    } else {
      LoadFailure reason;
      EXPECT_FALSE(recipe.LoadFromStream(stream, &reason));
      EXPECT_EQ(reason.kind, c.kind);
      EXPECT_EQ(reason.detail, c.detail);
      // Block 1 was finished before the first entry was added, so the name is there although the
      // load failed: a stopped load is not rolled back.
      EXPECT_EQ(recipe.DishName, Sjis("肉じゃが"));
    }
    // Removed while the objects it refers to still exist, and so that no later change of this
    // recipe can make it raise.
    recipe.Materials.OnChange = nullptr;
  }
}

TEST(RecipeLoader, LockedManagerRaisesFromTheClearOfTheLoad) {
  TRecipeManagement recipe;
  recipe.DishName = "old";
  recipe.Steps.Add();
  // A locked list refuses to be cleared. The load clears the recipe outside its guard, so the
  // ELock comes out of LoadFromStream and does not become a false result.
  recipe.Steps.Lock();
  std::istringstream stream(BuildRciFile(Full()));
  EXPECT_THROW(recipe.LoadFromStream(stream), ELock);
  EXPECT_EQ(recipe.DishName, "");  // the plain fields were reset before the raise
  // The locked list keeps its step. After such an exception the recipe is partly cleared, and a
  // caller cannot count on its old content.
  EXPECT_EQ(recipe.Steps.Count(), 1);
}

TEST(RecipeLoader, LoadsFromAFile) {
  ScratchDir dir;
  const std::string path = dir.Write("肉じゃが.rci", BuildRciFile(Full()));
  TRecipeManagement recipe;
  // Filled with an old failure, so that the checks below show that a successful load resets both
  // the kind and the text.
  LoadFailure reason{LoadFailureKind::kStopped, "earlier"};
  EXPECT_TRUE(recipe.LoadFromFile(path, &reason));
  EXPECT_EQ(reason.kind, LoadFailureKind::kNone);
  EXPECT_EQ(reason.detail, "");
  EXPECT_EQ(Snapshot(recipe), FullLoaded());
  // These 14 bytes are fewer than the signature's 26, so the file counts as no recipe file. A file
  // that opens but holds no recipe gives false; the next test covers paths that raise instead.
  EXPECT_FALSE(recipe.LoadFromFile(dir.Write("bad.rci", "Mirel's Recipe"), &reason));
  EXPECT_EQ(reason.kind, LoadFailureKind::kNotRecipeFile);
  RciRecipe cut = Full();
  // Keeps 28 bytes: the signature and half of L1. With the signature intact the file counts as a
  // damaged recipe, not as a foreign file.
  cut.FileCut = rci::kSignatureSize + 2;
  EXPECT_FALSE(recipe.LoadFromFile(dir.Write("cut.rci", BuildRciFile(cut)), &reason));
  EXPECT_EQ(reason.kind, LoadFailureKind::kEndsInLength);
  EXPECT_EQ(reason.detail, "the file ends inside the length of block 1 (byte 26)");
}

TEST(RecipeLoader, PathThatIsNoRegularFileRaisesTheOpenErrorAndChangesNothing) {
  ScratchDir dir;
  const std::string loaded_path = dir.Write("loaded.rci", BuildRciFile(Full()));
  const std::string fifo = (dir.Path() / "fifo.rci").string();
  // Opening a FIFO for reading normally waits for a writer. There is none here, so a loader that
  // opened it in the plain way would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {(dir.Path() / "missing.rci").string(), dir.Path().string(), fifo,
                                  std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    TRecipeManagement recipe;
    // The object holds a recipe before each bad path. That it is still complete afterwards shows
    // that the path is checked before anything is cleared, unlike a wrong signature, which leaves
    // the recipe empty.
    ASSERT_TRUE(recipe.LoadFromFile(loaded_path));
    try {
      recipe.LoadFromFile(path);
      ADD_FAILURE() << "no open error";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), "ファイル " + path + " は開けません");
    }
    EXPECT_EQ(Snapshot(recipe), FullLoaded());
  }
}

}  // namespace
}  // namespace m2l::test
