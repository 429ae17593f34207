#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "epub/EpubPackage.h"
#include "recipe/RciClass.h"

namespace m2l {

// The content document of one recipe and what the package needs to know of
// it. The images point at the recipe's JPEG bytes: the recipe (or a copy of
// the bytes the images are pointed at again) must outlive the page's use.
// A page is made before its place in the book is known (a book's recipes
// are laid out on their loading threads, and a file that fails leaves no
// place); until PlaceRecipePage, every name that depends on the place holds
// kPlacePlaceholder.
struct RecipePage {
  EpubPublication::Document document;
  // The sections the page shows ("料理情報", "材料", "作り方", "追加情報"),
  // those with nothing to show left out.
  std::vector<EpubNavEntry> sections;
  bool has_dish_photo = false;  // document.images[0] is then the dish photograph
};

// The recipe's title for the publication (PickVisibleTitle's), escaped and
// on one line.
std::string RecipeTitle(const TRecipeManagement& recipe, std::string_view input_path);

// Stands for the page's name ("r0001") until it is placed: a control byte,
// which escaped text never holds.
inline constexpr char kPlacePlaceholder = '\x01';

// Lays the recipe out as an XHTML content document for a phone's screen:
// the title as heading, a short table of the page's sections, the dish
// photograph, then the sections of the PalmDoc document with the same
// labels and values in the same order, where a label without a value and a
// section without content are left out, the dish information's numbers are
// in ordinary digits, the materials are rows of name and amount, and the
// steps a numbered list (the author's photograph beside the author's line).
// title is RecipeTitle's. Safe to call on several threads at once.
RecipePage BuildRecipePage(const TRecipeManagement& recipe, const std::string& title);

// Gives the page its place in book order, from 1: the document becomes
// "r0001.xhtml", its images "images/r0001-dish.jpg" and "-maker.jpg", and
// its links and navigation entries follow.
void PlaceRecipePage(RecipePage& page, std::size_t number);

}  // namespace m2l
