/*
 * Turns a mapped AppRecipe into the JSON text of a schema.org Recipe. NextcloudRecipeJson writes
 * the members in a fixed order into one string, and builds nested objects and the step array as
 * separate strings that it then inserts with Raw. Photograph, times, calories, cost and author are
 * left out when the recipe has none, while the ingredient and instruction arrays are written even
 * when empty.
 */
#include "recipeapps/NextcloudRecipe.h"

#include <vector>

#include "recipeapps/Json.h"

namespace m2l {
namespace {

constexpr std::string_view kStepName = "手順";
constexpr int kMinutesPerHour = 60;

std::vector<std::string> IngredientLines(const AppRecipe& recipe) {
  std::vector<std::string> lines;
  lines.reserve(recipe.ingredients.size());
  for (const AppRecipe::Ingredient& ingredient : recipe.ingredients) {
    lines.push_back(ingredient.group_title ? std::string(kNextcloudGroupPrefix) + ingredient.text
                                           : ingredient.text);
  }
  return lines;
}

void AppendStep(std::string& out, std::string_view name, std::string_view text) {
  // The array starts as a lone "[", so a size of 1 means no step has been written and no comma is
  // due.
  if (out.size() > 1) out += ',';
  JsonObject step(out);
  step.String("@type", "HowToStep").String("name", name).String("text", text).Close();
}

std::string Instructions(const AppRecipe& recipe) {
  std::string json = "[";
  for (std::size_t i = 0; i < recipe.steps.size(); ++i) {
    AppendStep(json, std::string(kStepName) + std::to_string(i + 1), recipe.steps[i]);
  }
  if (!recipe.notes.empty()) {
    std::string text;
    for (const std::string& note : recipe.notes) {
      if (!text.empty()) text += '\n';
      text += note;
    }
    AppendStep(json, kNotesHeading, text);
  }
  return json + "]";
}

}  // namespace

// Zero parts are dropped: 90 gives 1 hour and 30 left over, "PT1H30M", and 120 leaves 0 minutes,
// "PT2H". A value of 0 would give a bare "PT", so the caller writes durations only above 0.
std::string IsoDuration(int minutes) {
  std::string text = "PT";
  if (minutes >= kMinutesPerHour) text += std::to_string(minutes / kMinutesPerHour) + "H";
  if (minutes % kMinutesPerHour != 0) text += std::to_string(minutes % kMinutesPerHour) + "M";
  return text;
}

std::string NextcloudRecipeJson(const AppRecipe& recipe) {
  std::string json;
  JsonObject object(json);
  object.String("@context", "http://schema.org").String("@type", "Recipe");
  object.String("name", recipe.name).String("description", recipe.description);
  if (!recipe.photo.empty()) object.String("image", kNextcloudPhotoFile);
  object.String("recipeCategory", recipe.category).String("keywords", recipe.category);
  object.Integer("recipeYield", recipe.people);
  if (recipe.minutes > 0) {
    const std::string duration = IsoDuration(recipe.minutes);
    object.String("cookTime", duration).String("totalTime", duration);
  }
  if (recipe.calories) {
    std::string nutrition;
    // The temporary writer closes its braces before Raw inserts the text; Raw adds no escaping, so
    // the value must be complete JSON by then.
    JsonObject(nutrition)
        .String("@type", "NutritionInformation")
        .String("calories", CaloriesText(*recipe.calories))
        .Close();
    object.Raw("nutrition", nutrition);
  }
  if (recipe.cost) {
    std::string cost;
    JsonObject(cost)
        .String("@type", "MonetaryAmount")
        .String("currency", "JPY")
        .Integer("value", *recipe.cost)
        .Close();
    object.Raw("estimatedCost", cost);
  }
  if (!recipe.author.empty()) {
    std::string author;
    JsonObject(author).String("@type", "Person").String("name", recipe.author).Close();
    object.Raw("author", author);
  }
  object.Strings("recipeIngredient", IngredientLines(recipe));
  object.Raw("recipeInstructions", Instructions(recipe));
  object.Close();
  return json;
}

}  // namespace m2l
