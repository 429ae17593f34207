/*
 * Composes a recipe's section texts in Shift-JIS and files them as entries of an index list. Each
 * builder starts from an empty string and joins the labels of the shared DocumentTexts() with the
 * recipe's own strings, so the builders can run in any order. FillRecipeSections ties them
 * together: it pairs each text with its title in document order, and decides whether the
 * additional information is copied or borrowed from the recipe.
 */
#include "compose/RecipeText.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "compose/Labels.h"
#include "platform/FullWidth.h"
#include "platform/StringList.h"
#include "recipe/RciFormat.h"

namespace m2l {
namespace {

constexpr std::string_view kStepNumberSpace = " ";

// The views may point at temporaries, such as ToFullWidthNumber's result. Those live until the
// calling statement ends, and their bytes are copied into out before that.
void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out += piece;
}

// The pieces followed by CR LF.
void AddLine(std::string& out, std::initializer_list<std::string_view> pieces) {
  Append(out, pieces);
  out += kLineBreak;
}

// The additional information's first lines: its heading and an empty line.
std::string AdditionalInfoHeading() {
  std::string out;
  Append(out, {DocumentTexts().additional_info_heading, kLineBreak, kLineBreak});
  return out;
}

}  // namespace

std::string BuildDishInfoText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string out;
  AddLine(out, {t.dish_name_label, recipe.DishName});
  AddLine(out, {t.catch_phrase_label, recipe.CatchPhrase});
  AddLine(out, {t.genre_label, LabelAt(t.genre_labels, recipe.Genre)});
  if (recipe.HasCost) AddLine(out, {t.cost_label, ToFullWidthNumber(recipe.Cost), t.yen_unit});
  if (recipe.HasCookingTime) {
    // The flag decides what CookingTime means: 3 as minutes gives "３分", while 3 as a label code
    // gives the table's "１０分".
    if (recipe.CookingTimeInMinutes) {
      AddLine(out, {t.cooking_time_label, ToFullWidthNumber(recipe.CookingTime), t.minutes_unit});
    } else {
      AddLine(out, {t.cooking_time_label, LabelAt(t.cooking_time_labels, recipe.CookingTime)});
    }
  }
  if (recipe.HasCalories) {
    AddLine(out, {t.calories_label, ToFullWidthNumber(recipe.Calories), t.calories_unit});
  }
  if (recipe.HasMaker) AddLine(out, {t.maker_label, recipe.Maker.Name});
  return out;
}

std::string BuildMaterialsText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string out;
  Append(out, {t.materials_heading, t.open_paren, LabelAt(t.servings_labels, recipe.Servings),
               t.close_paren, kLineBreak, kLineBreak});

  // "<name>…<amount>", nothing between the parts.
  const TMaterialManagement& materials = recipe.Materials;
  // Two passes over one list put every plain material before the first condiment group, even where
  // the recipe stores a group between materials. Within each kind the stored order stays.
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != rci::kKindMaterial) continue;
    AddLine(out, {item.Name, t.ellipsis, item.Amount});
  }
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != rci::kKindCondimentGroup) continue;
    const TCondimentList& condiments = item.Condiments;
    AddLine(out, {condiments.Title});
    // The parenthesis is opened without a line break, so the condiments and the closing
    // parenthesis share its line. A group with no condiments still gives "（）".
    out += t.open_paren;
    for (std::int32_t r = 0; r < condiments.Count(); ++r) {
      if (r > 0) out += kCondimentSeparator;
      Append(out, {condiments.NameAt(r), t.ellipsis, condiments.AmountAt(r)});
    }
    AddLine(out, {t.close_paren});
  }
  return out;
}

std::string BuildStepsText(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  std::string out;
  Append(out, {t.steps_heading, kLineBreak, kLineBreak});
  const TMethodManagement& steps = recipe.Steps;
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    AddLine(out, {t.open_paren, ToFullWidthNumber(i + 1), t.close_paren, kStepNumberSpace,
                  Trim(steps.Text(i))});
  }
  return out;
}

std::string BuildAdditionalInfoText(const TRecipeManagement& recipe) {
  std::string text = AdditionalInfoHeading();
  // The text is trimmed as a whole, not item by item, so blank lines between its paragraphs stay.
  text += Trim(recipe.AdditionalInfo.Text());
  return text;
}

std::string ToFullWidthNumber(std::int32_t value) { return ToFullWidth(std::to_string(value)); }

void FillRecipeSections(const TRecipeManagement& recipe, TLektoIndexList& list) {
  const ComposeTexts& t = DocumentTexts();
  const auto add = [&](const std::string& title, const std::string& text) -> TLektoIndexRec& {
    TLektoIndexRec& entry = list.Add();
    entry.Title = title;
    entry.Lines.SetText(text);
    return entry;
  };
  add(t.dish_info_title, BuildDishInfoText(recipe));
  add(t.materials_title, BuildMaterialsText(recipe));
  add(t.steps_title, BuildStepsText(recipe));
  const StringList& additional = recipe.AdditionalInfo;
  // Without additional lines the list ends at three sections, and no heading stands over nothing.
  if (additional.Count() < 1) return;
  // When no item holds a line break, the lines of the list's text are its
  // items, so that text can stand for them behind the heading: a 10 MB text
  // is then copied once, into the document, instead of into a string and a
  // list first.
  const bool borrow = additional.Plain();
  TLektoIndexRec& info = add(t.additional_info_title,
                             borrow ? AdditionalInfoHeading() : BuildAdditionalInfoText(recipe));
  // Tail gets the same trimmed text that BuildAdditionalInfoText would have put behind the
  // heading, so both branches describe the same section.
  if (borrow) info.Tail = Trim(additional.Text());
}

}  // namespace m2l
