/*
 * Flattens a loaded recipe into a value that tests can compare with == and read when a comparison
 * fails. Snapshot walks a TRecipeManagement, copying its strings, flags and nested lists, and
 * reduces each picture to its dimensions. The defaulted comparisons then go member by member, with
 * lists compared in order. The stream operators turn the same value into text, converting strings
 * only at that point, so equality rests on the stored bytes.
 */
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"

namespace m2l::test {

// Everything a load can set in a recipe, as plain comparable values; the
// defaults are the cleared values of a recipe. Pictures by their shape.
struct PictureShape {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  friend bool operator==(const PictureShape&, const PictureShape&) = default;
};

struct EntrySnapshot {
  // Not explicit and with every argument defaulted, so a test can write an entry as a short braced
  // list: {1, "a"} leaves the amount, title and condiments empty.
  EntrySnapshot(int kind = 0, std::string name = {}, std::string amount = {},
                std::string title = {},
                std::vector<std::pair<std::string, std::string>> condiments = {})
      : Kind(kind),
        Name(std::move(name)),
        Amount(std::move(amount)),
        Title(std::move(title)),
        Condiments(std::move(condiments)) {}

  int Kind = 0;
  std::string Name;
  std::string Amount;
  std::string Title;
  std::vector<std::pair<std::string, std::string>> Condiments;
  friend bool operator==(const EntrySnapshot&, const EntrySnapshot&) = default;
};

// A new field joins the comparison by itself but must also be added by hand to Snapshot and
// operator<<. Left out of Snapshot, it keeps its default and hides differences between recipes;
// left out of the operator, a failure can print two identical texts.
struct RecipeSnapshot {
  int Genre = 12;
  int ExtraByte = 0;
  std::string DishName;
  // An int rather than a bool, so snapshots holding 1 and 2 here compare unequal.
  int HasMaker = 0;
  std::string MakerName;
  std::string CatchPhrase;
  bool HasCost = false;
  int Cost = 0;
  bool CookingTimeInMinutes = true;
  bool HasCookingTime = false;
  int CookingTime = 0;
  bool HasCalories = false;
  int Calories = 0;
  int Servings = 3;
  std::vector<EntrySnapshot> Materials;
  std::vector<std::vector<std::string>> Steps;
  std::vector<std::string> AdditionalInfo;
  int HasDishPhoto = 0;
  PictureShape DishPhoto;
  std::string Detail1;
  std::string Detail2;
  std::string Detail3;
  int MakerHasPhoto = 0;
  PictureShape MakerPhoto;
  friend bool operator==(const RecipeSnapshot&, const RecipeSnapshot&) = default;
};

// Pixel data is dropped: two different 640x480 pictures with 3 components give equal shapes.
inline PictureShape ShapeOf(const Picture& p) { return {p.Width, p.Height, p.Components}; }

inline RecipeSnapshot Snapshot(const TRecipeManagement& r) {
  RecipeSnapshot s;
  s.Genre = r.Genre;
  s.ExtraByte = r.ExtraByte;
  s.DishName = r.DishName;
  s.HasMaker = r.HasMaker;
  s.MakerName = r.Maker.Name;
  s.CatchPhrase = r.CatchPhrase;
  s.HasCost = r.HasCost;
  s.Cost = r.Cost;
  s.CookingTimeInMinutes = r.CookingTimeInMinutes;
  s.HasCookingTime = r.HasCookingTime;
  s.CookingTime = r.CookingTime;
  s.HasCalories = r.HasCalories;
  s.Calories = r.Calories;
  s.Servings = r.Servings;
  for (int i = 0; i < r.Materials.Count(); ++i) {
    const TMaterialManItem& item = r.Materials.Items(i);
    // The title belongs to the condiment list, not the item; the pairs start empty and are filled
    // in below.
    EntrySnapshot e{item.Kind, item.Name, item.Amount, item.Condiments.Title, {}};
    for (int j = 0; j < item.Condiments.Count(); ++j) {
      const TCondimentRec rec = item.Condiments.Get(j);
      e.Condiments.emplace_back(rec.Name, rec.Amount);
    }
    s.Materials.push_back(std::move(e));
  }
  // A step without lines still adds an empty inner list, so the number and positions of the steps
  // count in the comparison.
  for (int i = 0; i < r.Steps.Count(); ++i) s.Steps.push_back(r.Steps.Items(i).Items());
  s.AdditionalInfo = r.AdditionalInfo.Items();
  s.HasDishPhoto = r.HasDishPhoto;
  s.DishPhoto = ShapeOf(r.DishPhoto);
  s.Detail1 = r.Maker.Detail1;
  s.Detail2 = r.Maker.Detail2;
  s.Detail3 = r.Maker.Detail3;
  s.MakerHasPhoto = r.Maker.HasPhoto;
  s.MakerPhoto = ShapeOf(r.Maker.Photo);
  return s;
}

// Prints 640x480x3, for example. It has to be declared before the recipe's operator, which uses it
// for both pictures.
inline std::ostream& operator<<(std::ostream& out, const PictureShape& p) {
  return out << p.Width << "x" << p.Height << "x" << p.Components;
}

// Readable in a failure message: strings shown as UTF-8.
inline std::ostream& operator<<(std::ostream& out, const RecipeSnapshot& s) {
  // The quotes keep an empty string visible, as "".
  const auto text = [](const std::string& sjis) { return "\"" + SjisToUtf8(sjis) + "\""; };
  out << "\n  Genre " << s.Genre << " ExtraByte " << s.ExtraByte << " DishName " << text(s.DishName)
      << " HasMaker " << s.HasMaker << " MakerName " << text(s.MakerName) << " CatchPhrase "
      << text(s.CatchPhrase) << "\n  HasCost " << s.HasCost << " Cost " << s.Cost << " InMinutes "
      << s.CookingTimeInMinutes << " HasCookingTime " << s.HasCookingTime << " CookingTime "
      << s.CookingTime << " HasCalories " << s.HasCalories << " Calories " << s.Calories
      << " Servings " << s.Servings << "\n  Materials:";
  for (const EntrySnapshot& e : s.Materials) {
    out << " [" << e.Kind << " " << text(e.Name) << " " << text(e.Amount) << " " << text(e.Title);
    for (const auto& [name, amount] : e.Condiments) out << " " << text(name) << "=" << text(amount);
    out << "]";
  }
  out << "\n  Steps:";
  for (const auto& step : s.Steps) {
    out << " [";
    // A step with lines a and b prints as ["a" "b" ], and one without lines as [].
    for (const auto& line : step) out << text(line) << " ";
    out << "]";
  }
  out << "\n  AdditionalInfo:";
  for (const auto& line : s.AdditionalInfo) out << " " << text(line);
  out << "\n  HasDishPhoto " << s.HasDishPhoto << " DishPhoto " << s.DishPhoto << " Details "
      << text(s.Detail1) << " " << text(s.Detail2) << " " << text(s.Detail3) << " MakerHasPhoto "
      << s.MakerHasPhoto << " MakerPhoto " << s.MakerPhoto << "\n";
  return out;
}

}  // namespace m2l::test
