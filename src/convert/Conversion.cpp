#include "convert/Conversion.h"

#include "compose/IndexListClass.h"
#include "compose/RecipeText.h"
#include "palmdoc/DocClass.h"

namespace m2l {
namespace {

// The driver's steps up to the save: the index list filled with the recipe's
// sections, the database name from the dish name, the indexed text given to
// the PalmDoc. The text is made in the form the PalmDoc stores (LF line
// ends) in one pass, so the CR LF text of the index builder is never made
// and converted. Every object is owned by the caller's scope, so it is freed
// on every path; the stored text outlives the save that reads it. The
// sections borrow the additional information from the recipe, which
// outlives them.
StoredDocument PrepareDocument(const TRecipeManagement& recipe, bool use_compression,
                               TLektoIndexList& list, TPalmDoc& doc, ThreadPool* pool) {
  doc.UseCompression = use_compression;
  FillRecipeSections(recipe, list);
  doc.Header.Name = recipe.DishName;
  StoredDocument stored = BuildStoredText(list, pool);
  // Nothing reads the sections' lines after this: freeing them now keeps
  // one copy of a long document in memory while its records are coded, not
  // two.
  for (std::int32_t i = 0; i < list.Count(); ++i) list.Items(i).Lines.Clear();
  doc.SetStoredText(stored.Text());
  return stored;
}

}  // namespace

std::string BuildRecipeDocument(const TRecipeManagement& recipe) {
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  return BuildIndexedText(list);
}

std::string BuildRecipeDatabase(const TRecipeManagement& recipe, bool use_compression,
                                const Clock& clock, ThreadPool* pool) {
  TLektoIndexList list;
  TPalmDoc doc(clock);
  const StoredDocument stored = PrepareDocument(recipe, use_compression, list, doc, pool);
  return doc.BuildDatabase(pool);
}

void ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                   bool use_compression, const Clock& clock, const ProtectedFiles* keep,
                   ThreadPool* pool, const OutputTarget* resolved) {
  TLektoIndexList list;
  TPalmDoc doc(clock);
  const StoredDocument stored = PrepareDocument(recipe, use_compression, list, doc, pool);
  doc.SaveToFile(output_path, keep, pool, resolved);
}

}  // namespace m2l
