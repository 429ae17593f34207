/*
 * Keeps the one shared label table and looks labels up; the empty fallback is static so that its
 * reference outlives the call.
 */
#include "compose/Labels.h"

namespace m2l {

const ComposeTexts& DocumentTexts() {
  static const ComposeTexts texts;
  return texts;
}

const std::string& LabelAt(std::span<const std::string> table, std::size_t index) {
  static const std::string empty;
  return index < table.size() ? table[index] : empty;
}

}  // namespace m2l
