#include "recipe/RecipeDamage.h"

#include <iterator>

namespace m2l::rci {
namespace {

// Indexed by Field; "{n}" is the field's number.
constexpr std::string_view kFieldNames[] = {
    "the file",
    "block 1",
    "block 2",
    "the extension",
    "the cost",
    "the cooking time",
    "the calories",
    "the dish name",
    "the author name",
    "the catch phrase",
    "the entry count",
    "the name of entry {n}",
    "the amount of entry {n}",
    "the title of entry {n}",
    "the condiment names of entry {n}",
    "the condiment amounts of entry {n}",
    "the step count",
    "the text of step {n}",
    "the additional information",
    "the dish photograph",
    "author text {n}",
    "the author photograph",
};
static_assert(std::size(kFieldNames) == static_cast<std::size_t>(Field::kAuthorPhoto) + 1);

// Indexed by LoadFailureKind. {in} is the file, the block or the extension
// that holds {field}; {byte} is where {field} starts, or for kEndsBefore
// where {in} ends.
constexpr std::string_view kDetailTexts[] = {
    "",
    "",
    "{in} ends before {field} (byte {byte})",
    "{in} ends inside {field} (byte {byte})",
    "{in} ends inside the length of {field} (byte {byte})",
    "{in} ends inside {field} (byte {byte}: {length} bytes declared, {left} left)",
    "the length of {field} is negative, {length} (byte {byte})",
    "fewer lines in {field} than names: {amounts} for {names} (byte {byte})",
    "{field} is empty (byte {byte})",
    "{field} is not a valid JPEG: {message} (bytes {first}..{last})",
    "the file cannot be read after byte {byte}: {message}",
    "not enough memory to load the file",
    "the load was stopped by an error: {message}",
};
static_assert(std::size(kDetailTexts) == static_cast<std::size_t>(LoadFailureKind::kStopped) + 1);

std::string Fill(std::string_view text, std::initializer_list<DetailValue> values) {
  std::string filled;
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    filled += text.substr(0, open);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool found = false;
    for (const DetailValue& value : values) {
      if (value.first != name) continue;
      filled += value.second;
      found = true;
      break;
    }
    if (!found) filled += text.substr(open, close - open + 1);
    text.remove_prefix(close + 1);
  }
  filled += text;
  return filled;
}

}  // namespace

std::string NameOf(FieldName name) {
  return Fill(kFieldNames[static_cast<std::size_t>(name.field)],
              {{"n", std::to_string(name.number)}});
}

std::string Detail(LoadFailureKind kind, std::initializer_list<DetailValue> values) {
  return Fill(kDetailTexts[static_cast<std::size_t>(kind)], values);
}

}  // namespace m2l::rci
