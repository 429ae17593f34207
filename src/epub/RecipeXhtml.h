#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "epub/EpubPackage.h"
#include "recipe/RciClass.h"

namespace m2l {

// The content document of one recipe and what the package needs to know of
// it. The images point at the recipe's JPEG bytes: the recipe must outlive
// the page's use.
struct RecipePage {
  EpubPublication::Document document;
  std::vector<EpubNavEntry> sections;  // "料理情報", "材料", "作り方"[, "追加情報"]
  bool has_dish_photo = false;         // document.images[0] is then the dish photograph
};

// The recipe's title for the publication, escaped: its dish name on one
// line, or, when that is blank, the input's file name without its extension
// (the whole file name when that leaves nothing).
std::string RecipeTitle(const TRecipeManagement& recipe, std::string_view input_path);

// The file name of the content document of the recipe at place `number`
// (from 1) in book order: "r0001.xhtml".
std::string RecipeDocumentName(std::size_t number);

// Lays the recipe out as an XHTML content document: the title as heading,
// the dish photograph, then the sections of the PalmDoc document with the
// same labels and values (the author's photograph beside the author's line),
// the steps as an ordered list. title is RecipeTitle's.
RecipePage BuildRecipePage(const TRecipeManagement& recipe, std::size_t number,
                           const std::string& title);

}  // namespace m2l
