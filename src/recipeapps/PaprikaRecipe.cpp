#include "recipeapps/PaprikaRecipe.h"

#include <array>
#include <vector>

#include "epub/NameUuid.h"
#include "recipeapps/Digests.h"
#include "recipeapps/Gzip.h"
#include "recipeapps/Json.h"

namespace m2l {
namespace {

// The namespace of the recipes' uids: the version 5 UUID of the URL
// "urn:mirel2lekto:paprika" in RFC 4122's URL namespace.
constexpr std::array<std::uint8_t, 16> kPaprikaNamespace = {
    0xc5, 0x55, 0xef, 0x01, 0xa4, 0xed, 0x58, 0xa8, 0x90, 0xb9, 0x67, 0x93, 0xf0, 0x56, 0x4c, 0x91};
constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::string_view kPhotoExtension = ".jpg";
// The bytes beside the content and the photograph: uid, hash, created,
// photo and their keys.
constexpr std::size_t kRoomForTheRest = 256;

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string Ingredients(const AppRecipe& recipe) {
  std::string text;
  for (const AppRecipe::Ingredient& ingredient : recipe.ingredients) {
    if (!text.empty()) text += '\n';
    text += ingredient.text;
  }
  return text;
}

// "2026-12-20 12:16:38", as Paprika writes its dates.
std::string CreatedText(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return std::string(text, n);
}

// Paprika's uids are upper-case UUIDs.
std::string Uid(std::string_view content) {
  NameUuid uuid(kPaprikaNamespace);
  uuid.Add(content);
  std::string uid = uuid.Urn().substr(kUrnPrefix.size());
  for (char& c : uid) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return uid;
}

// What the recipe holds: everything but uid and hash, which are made from
// it, the time, and the photograph's name and data.
std::string Content(const AppRecipe& recipe) {
  const std::vector<std::string> categories = recipe.category.empty()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{recipe.category};
  std::string json;
  JsonObject object(json);
  object.String("name", recipe.name)
      .String("description", recipe.description)
      .String("ingredients", Ingredients(recipe))
      .String("directions", Joined(recipe.steps, "\n\n"))
      .String("notes", Joined(recipe.notes, "\n"))
      .String("servings", ServingsText(recipe.people))
      .String("prep_time", "")
      .String("cook_time", MinutesText(recipe.minutes))
      .String("total_time", MinutesText(recipe.minutes))
      .String("nutritional_info", recipe.calories ? CaloriesText(*recipe.calories) : "")
      .String("source", recipe.author)
      .String("source_url", "")
      .String("image_url", "")
      .Strings("categories", categories)
      .Integer("rating", 0)
      .String("difficulty", "")
      .Null("scale")
      .Raw("photos", "[]")
      .Null("photo_large")
      .String("photo_hash", recipe.photo.empty() ? "" : Sha256Hex(recipe.photo))
      .Close();
  return json;
}

}  // namespace

std::string PaprikaRecipeJson(const AppRecipe& recipe, std::time_t created) {
  const std::string content = Content(recipe);
  const std::string uid = Uid(content);
  std::string json;
  // The photograph's base64 is most of the text: room for it at once, and
  // written in place.
  json.reserve(content.size() + Base64Size(recipe.photo.size()) + kRoomForTheRest);
  JsonObject object(json);
  object.String("uid", uid).Members(content).String("hash", Sha256Hex(content));
  object.String("created", CreatedText(created));
  if (recipe.photo.empty()) {
    object.Null("photo").Null("photo_data");
  } else {
    object.String("photo", uid + std::string(kPhotoExtension));
    std::string& out = object.Value("photo_data");
    out += '"';
    AppendBase64(out, recipe.photo);  // base64's characters need no escaping
    out += '"';
  }
  object.Close();
  return json;
}

std::string PaprikaRecipeEntry(const AppRecipe& recipe, std::time_t created,
                               std::uint32_t gzip_mtime) {
  return GzipMember(PaprikaRecipeJson(recipe, created), gzip_mtime);
}

}  // namespace m2l
