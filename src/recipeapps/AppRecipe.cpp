/*
 * Turns one loaded recipe into the flat UTF-8 AppRecipe. MapRecipe fills the single-value fields
 * itself, then passes the same result to MapIngredients and MapNotes, which append to its lists.
 * Shift_JIS text is converted first and tested for blankness afterwards, so blank ingredients,
 * steps and free-text notes add no entry. MapNotes reads the cost back from the result, so it must
 * run after that field is set.
 */
#include "recipeapps/AppRecipe.h"

#include "compose/Labels.h"
#include "compose/VisibleTitle.h"
#include "platform/BlankText.h"
#include "platform/StringList.h"
#include "recipe/RciFormat.h"
#include "recipeapps/AppText.h"

namespace m2l {
namespace {

constexpr std::string_view kCookingTimeLabel = "調理時間：";
constexpr std::string_view kCostLabel = "材料費：";

// A one-line value of the recipe, trimmed.
std::string Line(std::string_view sjis) { return AppLine(Trim(LineCursor::BeforeNul(sjis))); }

// The recipe's visible title (PickVisibleTitle's) on one line.
std::string VisibleName(const TRecipeManagement& recipe, std::string_view input_path) {
  const VisibleTitle title = PickVisibleTitle(recipe.DishName, input_path);
  // PickVisibleTitle answers in one of two encodings, and the matching converter has to be used:
  // UTF-8 bytes decoded as Shift_JIS would come out garbled.
  return title.encoding == VisibleTitle::Encoding::kShiftJis ? AppLine(title.text)
                                                             : AppLineFromUtf8(title.text);
}

// Joins the two halves of an ingredient by what is present: "Flour" with "200 g" gives "Flour (200
// g)", either one alone stands without parentheses, and two blanks add nothing.
void AddIngredient(AppRecipe& out, std::string_view name_sjis, std::string_view amount_sjis) {
  const std::string name = Line(name_sjis);
  const std::string amount = Line(amount_sjis);
  const bool has_name = !IsBlankUtf8(name);
  const bool has_amount = !IsBlankUtf8(amount);
  if (has_name && has_amount) {
    out.ingredients.push_back({name + " (" + amount + ")"});
  } else if (has_name || has_amount) {
    out.ingredients.push_back({has_name ? name : amount});
  }
}

// Plain materials first, then the groups, as the document lists them: a
// plain material after a group's entries would read as one of them.
void MapIngredients(const TRecipeManagement& recipe, AppRecipe& out) {
  const TMaterialManagement& materials = recipe.Materials;
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind == rci::kKindMaterial) AddIngredient(out, item.Name, item.Amount);
  }
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    // Items of a kind that is neither material nor condiment group match neither pass and are left
    // out.
    if (item.Kind != rci::kKindCondimentGroup) continue;
    const TCondimentList& group = item.Condiments;
    // A blank title adds no heading, but the group's condiments are still listed.
    if (std::string title = Line(group.Title); !IsBlankUtf8(title)) {
      out.ingredients.push_back({std::move(title), true});
    }
    for (std::int32_t k = 0; k < group.Count(); ++k) {
      AddIngredient(out, group.NameAt(k), group.AmountAt(k));
    }
  }
}

void AddNote(AppRecipe& out, std::string_view sjis) {
  // The cut at the NUL comes before Trim, so that spaces just in front of the NUL count as
  // trailing and go too.
  std::string text = AppText(Trim(LineCursor::BeforeNul(sjis)));
  if (!IsBlankUtf8(text)) out.notes.push_back(std::move(text));
}

void MapNotes(const TRecipeManagement& recipe, AppRecipe& out) {
  const ComposeTexts& texts = DocumentTexts();
  // Here CookingTime is an index into the label table, not a number of minutes. MapRecipe takes
  // the opposite case into out.minutes, so a recipe's time shows up in one place or the other, not
  // both.
  if (recipe.HasCookingTime && !recipe.CookingTimeInMinutes) {
    std::string label = AppLine(LabelAt(texts.cooking_time_labels, recipe.CookingTime));
    if (!label.empty()) out.notes.push_back(std::string(kCookingTimeLabel) + label);
  }
  if (out.cost) out.notes.push_back(std::string(kCostLabel) + CostText(*out.cost));
  if (recipe.HasMaker != 0) {
    for (const std::string* detail :
         {&recipe.Maker.Detail1, &recipe.Maker.Detail2, &recipe.Maker.Detail3}) {
      AddNote(out, *detail);
    }
  }
  AddNote(out, recipe.AdditionalInfo.Text());
}

}  // namespace

AppRecipe MapRecipe(const TRecipeManagement& recipe, std::string_view input_path) {
  const ComposeTexts& texts = DocumentTexts();
  AppRecipe out;
  out.name = VisibleName(recipe, input_path);
  out.description = AppText(Trim(LineCursor::BeforeNul(recipe.CatchPhrase)));
  out.category = AppLine(LabelAt(texts.genre_labels, recipe.Genre));
  // Servings is a zero-based index, so 0 means one person and 3 means four. An index past the
  // table leaves people at 0, which ServingsText turns into an empty text.
  if (recipe.Servings < kServingsLabelCount) out.people = recipe.Servings + 1;
  if (recipe.HasCookingTime && recipe.CookingTimeInMinutes) out.minutes = recipe.CookingTime;
  if (recipe.HasCalories) out.calories = recipe.Calories;
  if (recipe.HasCost) out.cost = recipe.Cost;
  if (recipe.HasMaker != 0) {
    if (std::string author = Line(recipe.Maker.Name); !IsBlankUtf8(author)) out.author = author;
  }
  MapIngredients(recipe, out);
  const TMethodManagement& steps = recipe.Steps;
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    std::string step = AppText(Trim(steps.Text(i)));
    if (!IsBlankUtf8(step)) out.steps.push_back(std::move(step));
  }
  // Needs out.cost, set above; called earlier, it would drop the cost line from the notes.
  MapNotes(recipe, out);
  if (recipe.HasDishPhoto != 0 && !recipe.DishPhoto.Empty()) out.photo = recipe.DishPhoto.Jpeg;
  return out;
}

std::string CaloriesText(std::uint16_t calories) { return std::to_string(calories) + " kcal"; }

std::string CostText(std::uint16_t yen) { return std::to_string(yen) + "円"; }

std::string ServingsText(int people) {
  return people == 0 ? std::string() : std::to_string(people) + "人分";
}

std::string MinutesText(int minutes) {
  return minutes == 0 ? std::string() : std::to_string(minutes) + "分";
}

}  // namespace m2l
