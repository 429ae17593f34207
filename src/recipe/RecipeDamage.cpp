#include "recipe/RecipeDamage.h"

#include <iterator>

#include "platform/Translation.h"

namespace m2l::rci {
namespace {

// Indexed by Field; "{n}" is the field's number.
// TRANSLATORS: the places of a recipe file that a detail names; "{n}" is a
// number and stays as it is.
constexpr const char* kFieldNames[] = {
    TrNoop("the file"),
    TrNoop("block 1"),
    TrNoop("block 2"),
    TrNoop("the extension"),
    TrNoop("the cost"),
    TrNoop("the cooking time"),
    TrNoop("the calories"),
    TrNoop("the dish name"),
    TrNoop("the author name"),
    TrNoop("the catch phrase"),
    TrNoop("the entry count"),
    TrNoop("the name of entry {n}"),
    TrNoop("the amount of entry {n}"),
    TrNoop("the title of entry {n}"),
    TrNoop("the condiment names of entry {n}"),
    TrNoop("the condiment amounts of entry {n}"),
    TrNoop("the step count"),
    TrNoop("the text of step {n}"),
    TrNoop("the additional information"),
    TrNoop("the dish photograph"),
    TrNoop("author text {n}"),
    TrNoop("the author photograph"),
};
static_assert(std::size(kFieldNames) == static_cast<std::size_t>(Field::kAuthorPhoto) + 1);

// Indexed by LoadFailureKind. {in} is the file, the block or the extension
// that holds {field}; {byte} is where {field} starts, or for kEndsBefore
// where {in} ends.
// TRANSLATORS: what is broken in a damaged recipe file; the names in braces
// stay as they are: {in} and {field} are places of the file, the others
// numbers, or a message of the JPEG decoder or of the system.
constexpr const char* kDetailTexts[] = {
    "",
    "",
    TrNoop("{in} ends before {field} (byte {byte})"),
    TrNoop("{in} ends inside {field} (byte {byte})"),
    TrNoop("{in} ends inside the length of {field} (byte {byte})"),
    TrNoop("{in} ends inside {field} (byte {byte}: {length} bytes declared, {left} left)"),
    TrNoop("the length of {field} is negative, {length} (byte {byte})"),
    TrNoop("fewer lines in {field} than names: {amounts} for {names} (byte {byte})"),
    TrNoop("{field} is empty (byte {byte})"),
    TrNoop("{field} is not a valid JPEG: {message} (bytes {first}..{last})"),
    TrNoop("the file cannot be read after byte {byte}: {message}"),
    TrNoop("not enough memory to load the file"),
    TrNoop("the load was stopped by an error: {message}"),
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
  return Fill(Tr(kFieldNames[static_cast<std::size_t>(name.field)]),
              {{"n", std::to_string(name.number)}});
}

std::string Detail(LoadFailureKind kind, std::initializer_list<DetailValue> values) {
  const char* text = kDetailTexts[static_cast<std::size_t>(kind)];
  // The empty texts of the kinds without a detail are no message.
  return Fill(*text != '\0' ? Tr(text) : text, values);
}

}  // namespace m2l::rci
