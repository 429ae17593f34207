#include "compose/RecipeText.h"

#include <string_view>

#include "compose/Labels.h"
#include "platform/FullWidth.h"
#include "platform/StringList.h"
#include "recipe/RciFormat.h"

namespace m2l {
namespace {

constexpr std::string_view kStepNumberSpace = " ";

// The builders write into either of two outputs: a string (the builders'
// own results), or a section's string list, filled from the pieces as
// SetText would fill it from the whole text. The second spares a long
// section the copy into a string that is cut into lines right after.
struct StringOut {
  std::string& text;
  void Append(std::string_view piece) { text += piece; }
  void AppendLines(const StringList&, std::string_view part) { text += part; }
};

template <class Out>
void Append(Out& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.Append(piece);
}

// The pieces followed by CR LF.
template <class Out>
void AddLine(Out& out, std::initializer_list<std::string_view> pieces) {
  Append(out, pieces);
  out.Append(kLineBreak);
}

template <class Out>
void WriteDishInfo(const TRecipeManagement& recipe, Out& out) {
  const ComposeTexts& t = DocumentTexts();
  AddLine(out, {t.dish_name_label, recipe.DishName});
  AddLine(out, {t.catch_phrase_label, recipe.CatchPhrase});
  AddLine(out, {t.genre_label, LabelAt(t.genre_labels, recipe.Genre)});
  if (recipe.HasCost) AddLine(out, {t.cost_label, ToFullWidthNumber(recipe.Cost), t.yen_unit});
  if (recipe.HasCookingTime) {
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
}

template <class Out>
void WriteMaterials(const TRecipeManagement& recipe, Out& out) {
  const ComposeTexts& t = DocumentTexts();
  Append(out, {t.materials_heading, t.open_paren, LabelAt(t.servings_labels, recipe.Servings),
               t.close_paren, kLineBreak, kLineBreak});

  // "<name>…<amount>", nothing between the parts.
  const TMaterialManagement& materials = recipe.Materials;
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
    out.Append(t.open_paren);
    for (std::int32_t r = 0; r < condiments.Count(); ++r) {
      if (r > 0) out.Append(kCondimentSeparator);
      Append(out, {condiments.NameAt(r), t.ellipsis, condiments.AmountAt(r)});
    }
    AddLine(out, {t.close_paren});
  }
}

template <class Out>
void WriteSteps(const TRecipeManagement& recipe, Out& out) {
  const ComposeTexts& t = DocumentTexts();
  Append(out, {t.steps_heading, kLineBreak, kLineBreak});
  const TMethodManagement& steps = recipe.Steps;
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    AddLine(out, {t.open_paren, ToFullWidthNumber(i + 1), t.close_paren, kStepNumberSpace,
                  Trim(steps.Text(i))});
  }
}

// The information's lines go over as they are, so that a long text is not
// cut into lines a second time.
template <class Out>
void WriteAdditionalInfo(const TRecipeManagement& recipe, Out& out) {
  Append(out, {DocumentTexts().additional_info_heading, kLineBreak, kLineBreak});
  out.AppendLines(recipe.AdditionalInfo, Trim(recipe.AdditionalInfo.Text()));
}

template <class Write>
std::string BuildText(const TRecipeManagement& recipe, Write write) {
  std::string text;
  StringOut out{text};
  write(recipe, out);
  return text;
}

}  // namespace

std::string BuildDishInfoText(const TRecipeManagement& recipe) {
  return BuildText(recipe, WriteDishInfo<StringOut>);
}

std::string BuildMaterialsText(const TRecipeManagement& recipe) {
  return BuildText(recipe, WriteMaterials<StringOut>);
}

std::string BuildStepsText(const TRecipeManagement& recipe) {
  return BuildText(recipe, WriteSteps<StringOut>);
}

std::string BuildAdditionalInfoText(const TRecipeManagement& recipe) {
  return BuildText(recipe, WriteAdditionalInfo<StringOut>);
}

std::string ToFullWidthNumber(std::int32_t value) { return ToFullWidth(std::to_string(value)); }

void FillRecipeSections(const TRecipeManagement& recipe, TLektoIndexList& list,
                        AdditionalInfoLines info) {
  const ComposeTexts& t = DocumentTexts();
  // `bytes`: about the size of the section's list, so that a long one is
  // allocated once instead of grown and copied.
  const auto add = [&](const std::string& title, auto write, std::size_t bytes) {
    TLektoIndexRec& entry = list.Add();
    entry.Title = title;
    StringListWriter out(entry.Lines);
    out.Reserve(bytes);
    write(recipe, out);
  };
  // A step line holds besides its text at most "（", ten full-width digits,
  // "）", the space and the line break: 28 bytes.
  constexpr std::size_t kStepLineOverhead = 28;
  std::size_t steps_bytes = t.steps_heading.size() + 2 * kLineBreak.size();
  for (std::int32_t i = 0; i < recipe.Steps.Count(); ++i)
    steps_bytes += recipe.Steps.Text(i).size() + kStepLineOverhead;

  // A material line holds besides its strings at most the ellipsis, the
  // parentheses of a group and two line breaks; a condiment the ellipsis
  // and the separator.
  constexpr std::size_t kMaterialOverhead = 12;
  constexpr std::size_t kCondimentOverhead = 5;
  std::size_t materials_bytes = 64;
  for (std::int32_t i = 0; i < recipe.Materials.Count(); ++i) {
    const TMaterialManItem& item = recipe.Materials.Items(i);
    const TCondimentList& group = item.Condiments;
    materials_bytes += item.Name.size() + item.Amount.size() + group.Title.size() +
                       group.TextBytes() + kMaterialOverhead +
                       kCondimentOverhead * static_cast<std::size_t>(group.Count());
  }

  add(t.dish_info_title, WriteDishInfo<StringListWriter>, 0);
  add(t.materials_title, WriteMaterials<StringListWriter>, materials_bytes);
  add(t.steps_title, WriteSteps<StringListWriter>, steps_bytes);
  const StringList& additional = recipe.AdditionalInfo;
  if (additional.Count() < 1) return;
  // Lines of a list whose items hold no line break are the text's own lines,
  // so the text can stand for them.
  if (info == AdditionalInfoLines::kBorrowedTail && additional.Plain()) {
    TLektoIndexRec& entry = list.Add();
    entry.Title = t.additional_info_title;
    {
      StringListWriter out(entry.Lines);
      Append(out, {t.additional_info_heading, kLineBreak, kLineBreak});
    }
    entry.Tail = Trim(additional.Text());
    return;
  }
  add(t.additional_info_title, WriteAdditionalInfo<StringListWriter>,
      t.additional_info_heading.size() + 3 * kLineBreak.size() + additional.Text().size());
}

}  // namespace m2l
