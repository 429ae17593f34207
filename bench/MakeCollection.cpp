// The batch benchmark's data: a collection of recipe files with real
// Japanese text, single large recipes, and photo-like pictures.
//
//   make_collection collection DIR COUNT CORPUS PHOTOS JPEG...
//       COUNT recipes, every third with a photograph: DIR/plain/NN/rNNNNN.rci
//       without, DIR/photo/NN/rNNNNN.rci with (100 files a folder). Each
//       photograph is one of the JPEG files, and is also written as
//       PHOTOS/rNNNNN.jpg so that other programs can decode the same ones.
//       The text comes from CORPUS (Shift-JIS lines). The mix is fixed: the
//       first k files of a larger collection are those of a collection of k.
//   make_collection plain DIR COUNT CORPUS
//       the same COUNT recipes, none with a photograph, all in
//       DIR/plain/NN/rNNNNN.rci
//   make_collection big FILE CORPUS
//       one recipe whose additional information is the whole CORPUS
//   make_collection photo FILE JPEG
//       one short recipe with JPEG as its dish photograph
//   make_collection lines FILE COUNT
//       one recipe whose additional information is COUNT empty lines (CR LF)
//   make_collection condiments FILE COUNT
//       one recipe with one condiment group of COUNT empty names and amounts
//       (one LF each)
//   make_collection steps FILE COUNT
//       one recipe of COUNT empty steps
//   make_collection ppm FILE WIDTH HEIGHT
//       a picture with gradients, edges and grain, as a photograph has, for
//       cjpeg to turn into a JPEG of a photograph's size

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"

namespace {

namespace fs = std::filesystem;
using m2l::Sjis;
using m2l::test::RciEntry;
using m2l::test::RciRecipe;

constexpr int kFilesPerFolder = 100;
constexpr int kPhotoEvery = 3;

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  m2l::test::WriteFileBytes(path.string(), bytes);
}

// A fixed stream of numbers, so that every run makes the same files.
class Random {
 public:
  explicit Random(std::uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint32_t Next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return static_cast<std::uint32_t>(x_ >> 16);
  }
  std::size_t Below(std::size_t n) { return Next() % n; }

 private:
  std::uint64_t x_;
};

// The corpus as lines without their line ends; blank lines dropped.
class Corpus {
 public:
  explicit Corpus(const std::string& path) {
    std::string bytes = m2l::test::ReadFileBytes(path);
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      std::size_t lead = line.find_first_not_of(' ');
      if (lead != std::string::npos) lines_.push_back(line.substr(lead));
      start = end + 1;
    }
    if (lines_.empty()) throw std::runtime_error("empty corpus " + path);
  }

  // Consecutive lines from a random place, CR LF after each, until at least
  // `bytes` bytes.
  std::string Text(Random& random, std::size_t bytes) const {
    std::string text;
    std::size_t at = random.Below(lines_.size());
    while (text.size() < bytes) {
      text += lines_[at] + "\r\n";
      at = (at + 1) % lines_.size();
    }
    return text;
  }

  // One line of at most max bytes, cut after a whole line (Shift-JIS lines
  // keep their characters whole).
  std::string Line(Random& random, std::size_t max) const {
    for (;;) {
      const std::string& line = lines_[random.Below(lines_.size())];
      if (line.size() <= max) return line;
    }
  }

 private:
  std::vector<std::string> lines_;
};

const char* const kDishes[] = {"肉じゃが",       "筑前煮",   "親子丼",     "鯖の味噌煮",
                               "豚汁",           "茶碗蒸し", "天ぷら",     "ちらし寿司",
                               "きんぴらごぼう", "ぶり大根", "お好み焼き", "だし巻き卵"};
const char* const kMaterials[] = {"じゃがいも", "にんじん", "玉ねぎ",   "豚ばら肉",
                                  "鶏もも肉",   "大根",     "しょうゆ", "みりん",
                                  "砂糖",       "だし汁",   "酒",       "ごま油"};
const char* const kAmounts[] = {"２個",     "１本", "大さじ２", "小さじ１",
                                "２００ｇ", "適量", "少々",     "１カップ"};

RciRecipe Recipe(const Corpus& corpus, Random& random, int index, std::size_t additional_bytes) {
  RciRecipe r;
  r.Genre = static_cast<std::uint8_t>(random.Below(8));
  r.DishName =
      Sjis(std::string(kDishes[index % std::size(kDishes)]) + " その" + std::to_string(index));
  r.CatchPhrase = corpus.Line(random, 80);
  r.CostFlag = 0;
  r.Cost = static_cast<std::uint16_t>(100 + random.Below(2000));
  r.CookingTimeIndex = static_cast<std::uint8_t>(random.Below(6));
  r.CookingTimeFlag = 0;
  r.CookingMinutes = static_cast<std::uint16_t>(5 + random.Below(120));
  r.CalorieFlag = 0;
  r.Calories = static_cast<std::uint16_t>(100 + random.Below(900));
  r.Servings = static_cast<std::uint8_t>(1 + random.Below(6));
  std::size_t materials = 3 + random.Below(10);
  for (std::size_t i = 0; i < materials; ++i) {
    RciEntry entry;
    entry.Name = Sjis(kMaterials[random.Below(std::size(kMaterials))]);
    entry.Amount = Sjis(kAmounts[random.Below(std::size(kAmounts))]);
    r.Entries.push_back(entry);
  }
  std::size_t steps = 3 + random.Below(8);
  for (std::size_t i = 0; i < steps; ++i)
    r.Steps.push_back({corpus.Text(random, 40 + random.Below(200)), {}});
  if (additional_bytes > 0) {
    r.AdditionalFlag = 1;
    r.Additional.Bytes = corpus.Text(random, additional_bytes);
  }
  if (index % 4 == 0) {
    r.AuthorFlag = 1;
    r.AuthorName = Sjis("山田花子");
    r.AuthorDetail1 = corpus.Line(random, 60);
  }
  return r;
}

// Most recipes fit in one record; about one in four needs several, a few
// many.
std::size_t AdditionalBytes(Random& random) {
  std::size_t roll = random.Below(100);
  if (roll < 30) return 0;
  if (roll < 75) return 100 + random.Below(1500);
  if (roll < 95) return 5000 + random.Below(12000);
  return 20000 + random.Below(40000);
}

void MakeCollection(const fs::path& dir, int count, const Corpus& corpus, const fs::path& photos,
                    const std::vector<std::string>& jpegs) {
  for (int i = 0; i < count; ++i) {
    Random random(static_cast<std::uint64_t>(i));
    RciRecipe r = Recipe(corpus, random, i, AdditionalBytes(random));
    char name[32];
    std::snprintf(name, sizeof name, "r%05d", i);
    char folder[16];
    std::snprintf(folder, sizeof folder, "%02d", i / kFilesPerFolder);
    bool photo = !jpegs.empty() && i % kPhotoEvery == 0;
    if (photo) {
      r.DishPhotoFlag = 1;
      r.DishPhoto.Bytes = jpegs[static_cast<std::size_t>(i / kPhotoEvery) % jpegs.size()];
      WriteAll(photos / (std::string(name) + ".jpg"), r.DishPhoto.Bytes);
    }
    WriteAll(dir / (photo ? "photo" : "plain") / folder / (std::string(name) + ".rci"),
             m2l::test::BuildRciFile(r));
  }
}

// Gradients and soft shapes with grain on top: about the entropy of a
// photograph, so that the JPEG is about a photograph's size and decoding
// costs what it costs for one.
void MakePpm(const fs::path& path, int width, int height) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.reserve(out.size() + static_cast<std::size_t>(width) * height * 3);
  Random random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int base[3] = {x * 200 / width + 30, y * 180 / height + 40,
                     (x + y) * 120 / (width + height) + 60};
      int dx = x - width / 2;
      int dy = y - height / 3;
      bool inside = dx * dx + 2 * dy * dy < width * height / 6;
      for (int c = 0; c < 3; ++c) {
        int v = base[c] + (inside ? 50 - 30 * c : 0) + static_cast<int>(random.Below(41)) - 20 +
                (((x / 7) ^ (y / 5)) & 1) * 12;
        out += static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  WriteAll(path, out);
}

int Usage() {
  std::cerr << "usage: make_collection collection DIR COUNT CORPUS PHOTOS JPEG...\n"
               "       make_collection plain DIR COUNT CORPUS\n"
               "       make_collection big FILE CORPUS\n"
               "       make_collection photo FILE JPEG\n"
               "       make_collection lines|condiments|steps FILE COUNT\n"
               "       make_collection ppm FILE WIDTH HEIGHT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 6 && args[0] == "collection") {
      std::vector<std::string> jpegs;
      for (std::size_t i = 5; i < args.size(); ++i)
        jpegs.push_back(m2l::test::ReadFileBytes(args[i]));
      MakeCollection(args[1], std::stoi(args[2]), Corpus(args[3]), args[4], jpegs);
    } else if (args.size() == 4 && args[0] == "plain") {
      // The same recipes, none with a photograph, all in DIR/plain/.
      MakeCollection(args[1], std::stoi(args[2]), Corpus(args[3]), {}, {});
    } else if (args.size() == 3 && args[0] == "big") {
      Random random(1);
      std::string corpus = m2l::test::ReadFileBytes(args[2]);
      RciRecipe r = Recipe(Corpus(args[2]), random, 1, 0);
      r.DishName = Sjis("日本語マニュアルページ全集");
      r.AdditionalFlag = 1;
      r.Additional.Bytes = corpus;
      WriteAll(args[1], m2l::test::BuildRciFile(r));
    } else if (args.size() == 3 && args[0] == "photo") {
      RciRecipe r;
      r.DishName = Sjis("写真つきの料理");
      r.Steps.push_back({Sjis("盛りつける。"), {}});
      r.DishPhotoFlag = 1;
      r.DishPhoto.Bytes = m2l::test::ReadFileBytes(args[2]);
      WriteAll(args[1], m2l::test::BuildRciFile(r));
    } else if (args.size() == 3 &&
               (args[0] == "lines" || args[0] == "condiments" || args[0] == "steps")) {
      // Structure that multiplies memory: many lines or steps that hold
      // nothing, for the memory benchmark.
      const auto count = static_cast<std::size_t>(std::stoull(args[2]));
      RciRecipe r;
      r.DishName = Sjis("空の行");
      if (args[0] == "lines") {
        r.AdditionalFlag = 1;
        r.Additional.Bytes.reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i) r.Additional.Bytes += "\r\n";
      } else if (args[0] == "condiments") {
        r.Entries.push_back(m2l::test::CondimentGroup(Sjis("調味料"), std::string(count, '\n'),
                                                      std::string(count, '\n')));
      } else {
        r.Steps.resize(count);
      }
      WriteAll(args[1], m2l::test::BuildRciFile(r));
    } else if (args.size() == 4 && args[0] == "ppm") {
      MakePpm(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else {
      return Usage();
    }
  } catch (const std::exception& error) {
    std::cerr << "make_collection: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
