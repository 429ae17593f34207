#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"

namespace m2l::test {

// Shift-JIS of UTF-8 text written with LF line breaks, each LF becoming CR LF:
// expected texts stay readable in the tests and the fixtures.
inline std::string SjisLines(std::string_view utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Sjis(crlf);
}

inline void AddPlainMaterial(TRecipeManagement& recipe, std::string_view name,
                             std::string_view amount) {
  TMaterialManItem& item = recipe.Materials.Add();
  item.SetKind(rci::kKindMaterial);
  item.SetName(Sjis(name));
  item.SetAmount(Sjis(amount));
}

struct Condiment {
  std::string_view name;
  std::string_view amount;
};

inline void AddCondimentGroup(TRecipeManagement& recipe, std::string_view title,
                              std::initializer_list<Condiment> condiments) {
  TMaterialManItem& item = recipe.Materials.Add();
  item.SetKind(rci::kKindCondimentGroup);
  item.Condiments.SetTitle(Sjis(title));
  for (const Condiment& c : condiments) item.Condiments.Add({Sjis(c.name), Sjis(c.amount)});
}

// A step whose text is the UTF-8 lines given with LF breaks.
inline void AddStep(TRecipeManagement& recipe, std::string_view lines) {
  recipe.Steps.Add().SetText(SjisLines(lines));
}

}  // namespace m2l::test
