#include "convert/Conversion.h"

#include "compose/IndexListClass.h"
#include "compose/RecipeText.h"
#include "palmdoc/DocClass.h"

namespace m2l {
namespace {

// The driver's steps up to the save: the index list filled with the recipe's
// sections, the database name from the dish name, the indexed text given to
// the PalmDoc. Both objects are owned by the caller's scope, so they are
// freed on every path.
void PrepareDocument(const TRecipeManagement& recipe, bool use_compression, TLektoIndexList& list,
                     TPalmDoc& doc) {
  doc.UseCompression = use_compression;
  FillRecipeSections(recipe, list);
  doc.Header.Name = recipe.DishName;
  doc.SetText(BuildIndexedText(list));
}

}  // namespace

std::string BuildRecipeDocument(const TRecipeManagement& recipe) {
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  return BuildIndexedText(list);
}

std::string BuildRecipeDatabase(const TRecipeManagement& recipe, bool use_compression,
                                const Clock& clock) {
  TLektoIndexList list;
  TPalmDoc doc(clock);
  PrepareDocument(recipe, use_compression, list, doc);
  return doc.BuildDatabase();
}

void ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                   bool use_compression, const Clock& clock) {
  TLektoIndexList list;
  TPalmDoc doc(clock);
  PrepareDocument(recipe, use_compression, list, doc);
  doc.SaveToFile(output_path);
}

}  // namespace m2l
