#pragma once

#include <string>

#include "compose/IndexListClass.h"
#include "compose/Labels.h"
#include "compose/RecipeText.h"
#include "recipe/RciClass.h"

namespace m2l::test {

// A recipe's sections with every section's lines set from its builder's
// whole text, nothing borrowed from the recipe: the sections that
// FillRecipeSections must give the same document as.
inline void FillSectionsFromBuilders(const TRecipeManagement& recipe, TLektoIndexList& list) {
  const ComposeTexts& t = DocumentTexts();
  const auto add = [&](const std::string& title, const std::string& text) {
    TLektoIndexRec& entry = list.Add();
    entry.Title = title;
    entry.Lines.SetText(text);
  };
  add(t.dish_info_title, BuildDishInfoText(recipe));
  add(t.materials_title, BuildMaterialsText(recipe));
  add(t.steps_title, BuildStepsText(recipe));
  if (recipe.AdditionalInfo.Count() >= 1)
    add(t.additional_info_title, BuildAdditionalInfoText(recipe));
}

}  // namespace m2l::test
