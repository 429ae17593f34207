#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "platform/TextEncoding.h"

namespace m2l {

// The label tables, indexed by the recipe's coded values from 0.
inline constexpr std::size_t kGenreLabelCount = 13;        // Genre 0 .. 12
inline constexpr std::size_t kCookingTimeLabelCount = 11;  // CookingTime 0 .. 10, in steps
inline constexpr std::size_t kServingsLabelCount = 8;      // Servings 0 .. 7, one to eight people

// Every fixed Shift-JIS text of the document, written here once as Japanese
// and converted through Sjis. Built once by DocumentTexts(); do not construct
// it elsewhere.
struct ComposeTexts {
  // Section titles, as the index block lists them.
  std::string dish_info_title = Sjis("料理情報");
  std::string materials_title = Sjis("材料");
  std::string steps_title = Sjis("作り方");
  std::string additional_info_title = Sjis("追加情報");

  // Dish information: the label that begins each line, and the units.
  std::string dish_name_label = Sjis("料理名：");
  std::string catch_phrase_label = Sjis("キャッチフレーズ：");
  std::string genre_label = Sjis("ジャンル：");
  std::string cost_label = Sjis("材料費：");
  std::string yen_unit = Sjis("円");
  std::string cooking_time_label = Sjis("調理時間：");
  std::string minutes_unit = Sjis("分");
  std::string calories_label = Sjis("カロリー：");
  std::string calories_unit = Sjis("ｋｃａｌ");
  std::string maker_label = Sjis("製作者：");

  // Headings of the materials and cooking steps sections.
  std::string materials_heading = Sjis("材料");
  std::string steps_heading = Sjis("作り方");
  std::string additional_info_heading = Sjis("追加情報");

  // Punctuation: full-width parentheses and the one-character ellipsis.
  std::string open_paren = Sjis("（");
  std::string close_paren = Sjis("）");
  std::string ellipsis = Sjis("…");

  std::array<std::string, kGenreLabelCount> genre_labels = {
      Sjis("肉"),       Sjis("魚貝"),   Sjis("卵・豆腐・豆"), Sjis("野菜"), Sjis("缶詰"),
      Sjis("冷凍食品"), Sjis("乾物"),   Sjis("なべ料理"),     Sjis("飯物"), Sjis("めん類"),
      Sjis("飲み物"),   Sjis("お菓子"), Sjis("その他"),
  };
  std::array<std::string, kCookingTimeLabelCount> cooking_time_labels = {
      Sjis("不明"),       Sjis("５分以内"), Sjis("５分"),       Sjis("１０分"),
      Sjis("１５分"),     Sjis("３０分"),   Sjis("４５分"),     Sjis("１時間"),
      Sjis("１．５時間"), Sjis("２時間"),   Sjis("２時間以上"),
  };
  std::array<std::string, kServingsLabelCount> servings_labels = {
      Sjis("１人分"), Sjis("２人分"), Sjis("３人分"), Sjis("４人分"),
      Sjis("５人分"), Sjis("６人分"), Sjis("７人分"), Sjis("８人分"),
  };
};

// The texts, built on first use (thread-safe) and never changed.
const ComposeTexts& DocumentTexts();

// The table's entry at index, or an empty label for an index past the table's
// end: a recipe file can carry any byte or 16-bit value there.
const std::string& LabelAt(std::span<const std::string> table, std::size_t index);

}  // namespace m2l
