/*
 * Pins the identity a load gives a recipe: a UUID computed from the bytes the load used.
 * LoadedBytesUuid is first checked against a figure computed elsewhere, with the same bytes cut in
 * different ways. The remaining tests build .rci files from one description, change one thing at a
 * time, load them and compare LoadedUuid with that of the unchanged file. A failed load, or one
 * told that the identity is not needed, must leave the UUID zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "recipe/LoadedBytesUuid.h"
#include "recipe/RciClass.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

using Piece = std::span<const std::uint8_t>;

// A view, not a copy: the bytes must outlive the Piece. The string literals passed here do, as
// they last for the whole program.
Piece Of(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The figure comes from Python: uuid.UUID(bytes=sha1(namespace + length as
// 8 bytes big-endian + name)[:16], version=5).
TEST(LoadedBytesUuidTest, IsTheUuidOfTheLengthThenTheBytesHoweverCut) {
  const Uuid expected = {0x47, 0xeb, 0x3c, 0x47, 0x04, 0x93, 0x5c, 0x9e,
                         0x85, 0x08, 0x1d, 0x39, 0xbf, 0xb3, 0x61, 0xe9};
  const std::vector<Piece> whole = {Of("abc")};
  // The empty piece in the middle must add nothing: both lists hold the same 3 bytes, so the
  // length hashed before them is 3 in both.
  const std::vector<Piece> cut = {Of("a"), Of(""), Of("bc")};
  EXPECT_EQ(LoadedBytesUuid(whole), expected);
  EXPECT_EQ(LoadedBytesUuid(cut), expected);
  EXPECT_NE(LoadedBytesUuid(std::vector<Piece>{Of("abd")}), expected);
}

// The start point of the file tests, with both photographs present, so that bytes can be put after
// the end of either image.
RciRecipe WithPhotos() {
  RciRecipe r;
  r.DishName = Sjis("肉じゃが");
  r.AuthorFlag = 1;
  r.AuthorName = Sjis("山田花子");
  r.Steps = {{Sjis("煮る。")}};
  r.DishPhotoFlag = 1;
  r.DishPhoto = {MakeJpeg(16, 8, 3)};
  r.AuthorPhotoFlag = 1;
  r.AuthorPhoto = {MakeJpeg(8, 8, 1)};
  return r;
}

// Loads the same bytes by path and by stream and demands one UUID from both, so each caller tests
// the two routes at once.
Uuid LoadedUuidOf(const std::string& file) {
  ScratchDir dir;
  TRecipeManagement recipe;
  EXPECT_TRUE(recipe.LoadFromFile(dir.Write("r.rci", file)));
  std::istringstream stream(file);
  TRecipeManagement streamed;
  EXPECT_TRUE(streamed.LoadFromStream(stream));
  EXPECT_EQ(streamed.LoadedUuid, recipe.LoadedUuid) << "a stream loads as a file";
  return recipe.LoadedUuid;
}

// What a load used is its identity: bytes it never used (after block 2, or
// after a photograph's end marker) change nothing; any byte it used does.
TEST(LoadedBytesUuidTest, LoadedUuidIsThatOfTheBytesTheLoadUsed) {
  const std::string dish_jpeg = MakeJpeg(16, 8, 3);
  const Uuid base = LoadedUuidOf(BuildRciFile(WithPhotos()));
  // Without this check, a load that left the UUID zero for every file would pass the rows that
  // expect no change.
  EXPECT_NE(base, Uuid{});
  const struct {
    const char* name;
    std::function<void(RciRecipe&)> change;
    bool same;
  } cases[] = {
      {"bytes after block 2", [](RciRecipe& r) { r.FileTail = "another recipe"; }, true},
      {"bytes after the dish photograph's end",
       [&](RciRecipe& r) { r.DishPhoto = {dish_jpeg + std::string(3000, 'x')}; }, true},
      {"bytes after the author photograph's end",
       [](RciRecipe& r) { r.AuthorPhoto = {MakeJpeg(8, 8, 1) + "\xFF\xD8"}; }, true},
      {"another dish name", [](RciRecipe& r) { r.DishName = Sjis("肉じゃか"); }, false},
      {"a byte moved from block 1 to block 2",
       [](RciRecipe& r) {
         r.Block1Tail = "a";
         r.Block2Tail = "";
       },
       false},
      {"bytes after block 2 inside it", [](RciRecipe& r) { r.Block2Tail = "x"; }, false},
      {"a photograph without its end marker",
       [&](RciRecipe& r) { r.DishPhoto = {dish_jpeg.substr(0, dish_jpeg.size() - 2)}; }, false},
  };
  for (const auto& c : cases) {
    RciRecipe r = WithPhotos();
    c.change(r);
    EXPECT_EQ(LoadedUuidOf(BuildRciFile(r)) == base, c.same) << c.name;
  }
}

TEST(LoadedBytesUuidTest, APhotographKeepsItsBytesUpToItsEndAndAFailedLoadHasNoUuid) {
  const std::string dish_jpeg = MakeJpeg(16, 8, 3);
  RciRecipe r = WithPhotos();
  r.DishPhoto = {dish_jpeg + std::string(3000, 'x')};
  ScratchDir dir;
  TRecipeManagement recipe;
  ASSERT_TRUE(recipe.LoadFromFile(dir.Write("r.rci", BuildRciFile(r))));
  EXPECT_EQ(recipe.DishPhoto.Jpeg, dish_jpeg);
  // Block 2 loses its last byte. The recipe object still holds the UUID of the good load above, so
  // the zero expected below shows that a failed load removes it.
  r.Block2Cut = BuildBlock2(r).size() - 1;
  EXPECT_FALSE(recipe.LoadFromFile(dir.Write("cut.rci", BuildRciFile(r))));
  EXPECT_EQ(recipe.LoadedUuid, Uuid{});
}

// A load whose caller does not need the identity loads the same recipe and
// leaves LoadedUuid zero, also in a recipe that a load before had given one.
TEST(LoadedBytesUuidTest, ALoadThatDoesNotNeedItLeavesItZero) {
  ScratchDir dir;
  const std::string path = dir.Write("r.rci", BuildRciFile(WithPhotos()));
  TRecipeManagement hashed;
  ASSERT_TRUE(hashed.LoadFromFile(path));
  TRecipeManagement recipe;
  // This load gives the recipe a UUID first, so that the next one has something to reset.
  ASSERT_TRUE(recipe.LoadFromFile(path));
  ASSERT_TRUE(recipe.LoadFromFile(path, nullptr, nullptr, LoadedUuidUse::kNotNeeded));
  EXPECT_EQ(recipe.LoadedUuid, Uuid{});
  EXPECT_EQ(recipe.DishName, hashed.DishName);
  EXPECT_EQ(recipe.Maker.Name, hashed.Maker.Name);
  EXPECT_EQ(recipe.DishPhoto.Jpeg, hashed.DishPhoto.Jpeg);
  EXPECT_EQ(recipe.Maker.Photo.Jpeg, hashed.Maker.Photo.Jpeg);
}

}  // namespace
}  // namespace m2l::test
