#include "recipe/RciClass.h"

namespace m2l {

namespace {

// The values that Clear gives the recipe's fields.
constexpr std::uint8_t kClearedGenre = 12;    // the genre table's last entry, "その他"
constexpr std::uint8_t kClearedServings = 3;  // the servings table's "４人分"

}  // namespace

TRecipeManagement::TRecipeManagement() {
  Locked = false;
  Clear();
}

// The members are freed by their own destructors, none of which raises; the
// order in which the managers send their last codes follows from the order
// of the declarations. The load operations are in RecipeLoader.cpp.
TRecipeManagement::~TRecipeManagement() { Locked = false; }

void TRecipeManagement::Clear() {
  if (Locked) throw ELock();
  HasCookingTime = false;
  CookingTime = 0;
  CookingTimeInMinutes = true;
  Calories = 0;
  HasCalories = false;
  Cost = 0;
  HasCost = false;
  Genre = kClearedGenre;
  ExtraByte = 0;
  DishName.clear();
  Servings = kClearedServings;
  Materials.Clear();
  Steps.Clear();
  DishPhoto.Clear();
  CatchPhrase.clear();
  HasDishPhoto = 0;
  ExtraText.clear();
  AdditionalInfo.Clear();
  LoadedUuid = {};
}

void TRecipeManagement::ClearMaker() {
  HasMaker = 0;
  Maker.Photo.Clear();
  Maker.HasPhoto = 0;
  Maker.Detail3.clear();
  Maker.Detail1.clear();
  Maker.Detail2.clear();
  Maker.Name.clear();
}

}  // namespace m2l
