/*
 * Builds the input data for the tests: Japanese recipe text in Shift-JIS, English text in ASCII,
 * and plain bytes. Both texts come from TextFromWords, which draws from a word list that its
 * caller keeps in a function-local static, so the list is built at the first call and shared by
 * later ones. Each call makes its own generator from the seed, so a result does not depend on the
 * order in which tests run.
 */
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
  // The standard fixes the numbers that mt19937 gives for a seed, and a plain `%` keeps the text
  // the same with every library.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < length) {
    const int count = 3 + static_cast<int>(random() % 10);
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += gap;
      // `words` must not be empty, as its size is the divisor.
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  // The last line can overshoot `length`. The cut goes by bytes, so it can split a two-byte
  // Shift-JIS character or leave a CR without its LF.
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

// `alphabet` is how many byte values to draw from, counted from 0: 256 gives all of them, 2 gives
// just 0x00 and 0x01. It must not be 0.
inline std::string RandomBytes(std::size_t length, std::uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 random(seed);
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(random() % alphabet);
  return out;
}

}  // namespace m2l::test
