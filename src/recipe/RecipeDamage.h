#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Errors.h"
#include "recipe/LoadFailure.h"

// How the loader says what is broken in a damaged recipe file: the names of
// the places a file can break at, and one English text per kind of damage.
namespace m2l::rci {

// The parts of a recipe file that a detail names: the file and its blocks,
// which hold fields, and the fields themselves.
enum class Field {
  kFile,
  kBlock1,
  kBlock2,
  kExtension,
  kCost,
  kCookingMinutes,
  kCalories,
  kDishName,
  kAuthorName,
  kCatchPhrase,
  kEntryCount,
  kEntryName,         // numbered by entry
  kEntryAmount,       // numbered by entry
  kGroupTitle,        // numbered by entry
  kCondimentNames,    // numbered by entry
  kCondimentAmounts,  // numbered by entry
  kStepCount,
  kStepText,  // numbered by step
  kAdditionalInfo,
  kDishPhoto,
  kAuthorText,  // numbered 1 to 3 in file order
  kAuthorPhoto,
};

// A field, with its entry's, step's or author text's number (from 1) where
// it has one.
struct FieldName {
  Field field;
  std::int32_t number = 0;
};

// The field's English name, such as "the text of step 3".
std::string NameOf(FieldName name);

// One value of a detail: every "{name}" in the kind's text is replaced by it.
using DetailValue = std::pair<std::string_view, std::string>;

// The kind's English text with its values filled in.
std::string Detail(LoadFailureKind kind, std::initializer_list<DetailValue> values);

// The contents of a recipe file cannot be loaded; what() is the kind's text
// with the values filled in (Detail).
class EDamagedRecipe : public Exception {
 public:
  EDamagedRecipe(LoadFailureKind kind, std::initializer_list<DetailValue> values)
      : Exception(Detail(kind, values)), kind_(kind) {}
  LoadFailureKind Kind() const { return kind_; }

 private:
  LoadFailureKind kind_;
};

}  // namespace m2l::rci
