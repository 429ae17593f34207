#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"

namespace m2l::test {

// Text made of words drawn at random (seeded, so every run gets the same
// text): lines of 3 to 12 words ending in CR LF, cut to `length` bytes.
inline std::string TextFromWords(const std::vector<std::string>& words, std::string_view gap,
                                 std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < length) {
    const int count = 3 + static_cast<int>(random() % 10);
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += gap;
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  text.resize(length);
  return text;
}

// Shift-JIS text: kanji, kana, full-width and ASCII digits, as a recipe has.
inline std::string JapaneseText(std::size_t length, std::uint32_t seed = 1) {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    for (const char* w : {"材料",       "作り方",
                          "鶏もも肉",   "玉ねぎ",
                          "にんじん",   "じゃがいも",
                          "しょうゆ",   "砂糖",
                          "みりん",     "大さじ",
                          "小さじ",     "１",
                          "２",         "３",
                          "200g",       "を",
                          "に",         "で",
                          "と",         "は",
                          "、",         "。",
                          "切ります",   "炒めます",
                          "煮込みます", "弱火",
                          "中火",       "ひと口大",
                          "フライパン", "鍋",
                          "カップ",     "水",
                          "塩こしょう", "少々",
                          "適量",       "【追加情報】",
                          "（４人分）", "ミレルのレシピ",
                          "できあがり", "ごはん",
                          "味噌汁",     "15分"}) {
      out.push_back(Sjis(w));
    }
    return out;
  }();
  return TextFromWords(words, "", length, seed);
}

// English prose in ASCII.
inline std::string AsciiText(std::size_t length, std::uint32_t seed = 1) {
  static const std::vector<std::string> words = {
      "the",    "chicken", "onion",   "carrot", "potato", "soy",   "sauce",   "sugar", "and",
      "with",   "into",    "pan",     "heat",   "medium", "until", "golden",  "cut",   "bite-sized",
      "pieces", "Add",     "Stir",    "Serve",  "water",  "salt",  "pepper.", "a",     "of",
      "2",      "15",      "minutes", "(for",   "four)",  "The",   "then"};
  return TextFromWords(words, " ", length, seed);
}

inline std::string RandomBytes(std::size_t length, std::uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 random(seed);
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(random() % alphabet);
  return out;
}

// A fresh folder, removed with its contents at the end of the scope.
class TempFolder {
 public:
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "m2l-palmdoc-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Sets an environment variable (or unsets it, for nullptr) for the scope and
// restores the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

// Runs the scope in another time zone (a name of the time zone database).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : env_(std::in_place, "TZ", zone) { ::tzset(); }
  ~ScopedTimeZone() {
    env_.reset();
    ::tzset();
  }

 private:
  std::optional<ScopedEnv> env_;
};

// The text as the database stores it: every CR that precedes an LF dropped.
inline std::string WithoutCrBeforeLf(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    out += text[k];
  }
  return out;
}

}  // namespace m2l::test
