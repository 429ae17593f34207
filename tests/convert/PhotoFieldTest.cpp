#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/OutputFormat.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/TestEpoch.h"

namespace m2l {
namespace {

std::string RecipeWithDishPhotoField(const std::string& field) {
  test::RciRecipe r;
  r.DishName = Sjis("写真の料理");
  r.Steps = {{Sjis("焼く。")}};
  r.DishPhotoFlag = 1;
  r.DishPhoto = {field};
  r.AuthorFlag = 1;
  r.AuthorName = Sjis("作者");
  r.AuthorDetail1 = Sjis("作者の話");
  return test::BuildRciFile(r);
}

// A photograph's field may declare more bytes than its JPEG holds: what
// follows the image's end is skipped by the loader and written by no format,
// so every format writes of such a file the bytes it writes of the file
// without them (the identifier included), and the EPUB holds the photograph
// up to its end.
TEST(PhotoFieldTest, BytesAfterAPhotographsEndChangeNoOutput) {
  const std::string jpeg = test::MakeJpeg(32, 16, 3);
  const std::string tail(200000, '\x5A');
  test::ScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "plain");
  std::filesystem::create_directories(dir.Path() / "tailed");
  const std::string plain_path = dir.Write("plain/photo.rci", RecipeWithDishPhotoField(jpeg));
  const std::string tailed_path =
      dir.Write("tailed/photo.rci", RecipeWithDishPhotoField(jpeg + tail));
  TRecipeManagement plain, tailed;
  ASSERT_TRUE(plain.LoadFromFile(plain_path));
  ASSERT_TRUE(tailed.LoadFromFile(tailed_path));
  const FixedClock clock(test::kTestEpoch);
  const WriteSettings settings{true};
  for (const OutputFormat& format : OutputFormats()) {
    SCOPED_TRACE(std::string(format.name));
    const auto write = [&](const TRecipeManagement& recipe, const std::string& input,
                           const std::string& name) {
      const std::string output = (dir.Path() / (name + std::string(format.extension))).string();
      format.write_recipe({recipe, input, output, settings, clock, nullptr, nullptr});
      return test::ReadFileBytes(output);
    };
    const std::string expected = write(plain, plain_path, "plain");
    EXPECT_EQ(write(tailed, tailed_path, "tailed"), expected);
    if (format.name == "epub") {
      EXPECT_NE(expected.find(jpeg), std::string::npos);
      EXPECT_EQ(expected.find(jpeg + tail.substr(0, 16)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace m2l
