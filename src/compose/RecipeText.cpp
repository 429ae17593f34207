#include "compose/RecipeText.h"

#include <string_view>

#include "compose/Labels.h"
#include "platform/FullWidth.h"

namespace m2l {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kCondimentSeparator = " , ";
constexpr char kStepNumberSpace = ' ';
// The material entry kinds that the materials text shows.
constexpr std::uint8_t kPlainMaterial = 1;
constexpr std::uint8_t kCondimentGroup = 2;

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += kLineBreak;
}

// "<name>…<amount>", nothing between the parts.
void AppendNameAmount(std::string& text, std::string_view name, std::string_view amount) {
  text += name;
  text += DocumentTexts().ellipsis;
  text += amount;
}

}  // namespace

std::string BuildDishInfoText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string text;
  AddLine(text, t.dish_name_label + recipe.DishName);
  AddLine(text, t.catch_phrase_label + recipe.CatchPhrase);
  AddLine(text, t.genre_label + LabelAt(t.genre_labels, recipe.Genre));
  if (recipe.HasCost) AddLine(text, t.cost_label + ToFullWidthNumber(recipe.Cost) + t.yen_unit);
  if (recipe.HasCookingTime) {
    std::string time = recipe.CookingTimeInMinutes
                           ? ToFullWidthNumber(recipe.CookingTime) + t.minutes_unit
                           : LabelAt(t.cooking_time_labels, recipe.CookingTime);
    AddLine(text, t.cooking_time_label + time);
  }
  if (recipe.HasCalories) {
    AddLine(text, t.calories_label + ToFullWidthNumber(recipe.Calories) + t.calories_unit);
  }
  if (recipe.HasMaker) AddLine(text, t.maker_label + recipe.Maker.Name);
  return text;
}

std::string BuildMaterialsText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string text = t.materials_heading + t.open_paren +
                     LabelAt(t.servings_labels, recipe.Servings) + t.close_paren;
  text += kLineBreak;
  text += kLineBreak;

  const TMaterialManagement& materials = recipe.Materials;
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != kPlainMaterial) continue;
    AppendNameAmount(text, item.Name, item.Amount);
    text += kLineBreak;
  }
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != kCondimentGroup) continue;
    const TCondimentList& condiments = item.Condiments;
    AddLine(text, condiments.Title);
    text += t.open_paren;
    for (std::int32_t r = 0; r < condiments.Count(); ++r) {
      if (r > 0) text += kCondimentSeparator;
      const TCondimentRec rec = condiments.Get(r);
      AppendNameAmount(text, rec.Name, rec.Amount);
    }
    AddLine(text, t.close_paren);
  }
  return text;
}

std::string BuildStepsText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string text = t.steps_heading;
  text += kLineBreak;
  text += kLineBreak;
  const TMethodManagement& steps = recipe.Steps;
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    text += t.open_paren;
    text += ToFullWidthNumber(i + 1);
    text += t.close_paren;
    text += kStepNumberSpace;
    AddLine(text, Trim(steps.Items(i).Text()));
  }
  return text;
}

std::string BuildAdditionalInfoText(const TRecipeManagement& recipe) {
  std::string text = DocumentTexts().additional_info_heading;
  text += kLineBreak;
  text += kLineBreak;
  text += Trim(recipe.AdditionalInfo.Text());
  return text;
}

std::string ToFullWidthNumber(std::int32_t value) { return ToFullWidth(std::to_string(value)); }

void FillRecipeSections(const TRecipeManagement& recipe, TLektoIndexList& list) {
  const ComposeTexts& t = DocumentTexts();
  auto add = [&list](const std::string& title, const std::string& text) {
    TLektoIndexRec& entry = list.Add();
    entry.Title = title;
    entry.Lines.SetText(text);
  };
  add(t.dish_info_title, BuildDishInfoText(recipe));
  add(t.materials_title, BuildMaterialsText(recipe));
  add(t.steps_title, BuildStepsText(recipe));
  if (recipe.AdditionalInfo.Count() >= 1) {
    add(t.additional_info_title, BuildAdditionalInfoText(recipe));
  }
}

}  // namespace m2l
