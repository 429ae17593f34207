#include "compose/IndexListClass.h"

#include <string_view>

#include "platform/Errors.h"

namespace m2l {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
// The longest decimal 32-bit number, the separator and a line break: what an
// index line holds besides its title.
constexpr std::size_t kIndexLineOverhead = 11 + kLektoIndexSeparator.size() + kLineBreak.size();

std::int32_t LinesOccupied(std::string_view trimmed_text) {
  std::int32_t lines = 1;
  for (std::size_t at = trimmed_text.find(kLineBreak); at != std::string_view::npos;
       at = trimmed_text.find(kLineBreak, at + kLineBreak.size())) {
    ++lines;
  }
  return lines;
}

}  // namespace

TLektoIndexRec& TLektoIndexList::Add() {
  items_.push_back(std::make_unique<TLektoIndexRec>());
  return *items_.back();
}

TLektoIndexRec& TLektoIndexList::Items(std::int32_t index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  return *items_[static_cast<std::size_t>(index)];
}

const TLektoIndexRec& TLektoIndexList::Items(std::int32_t index) const {
  return const_cast<TLektoIndexList&>(*this).Items(index);
}

std::string BuildIndexedText(TLektoIndexList& list) {
  const std::int32_t count = list.Count();

  // Each section's text is rendered once: it both numbers the sections and
  // follows the index block.
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  std::size_t size = 0;
  std::int32_t first_line = count + 2;
  for (std::int32_t i = 0; i < count; ++i) {
    TLektoIndexRec& entry = list.Items(i);
    texts.emplace_back(Trim(entry.Lines.Text()));
    entry.FirstLine = first_line;
    first_line += LinesOccupied(texts.back());
    size += kIndexLineOverhead + entry.Title.size() + texts.back().size() + kLineBreak.size();
  }

  std::string text;
  text.reserve(kLektoIndexSignature.size() + kIndexLineOverhead + size);
  text += kLektoIndexSignature;
  text += std::to_string(count);
  text += kLineBreak;
  for (std::int32_t i = 0; i < count; ++i) {
    const TLektoIndexRec& entry = list.Items(i);
    text += std::to_string(entry.FirstLine);
    text += kLektoIndexSeparator;
    text += entry.Title;
    text += kLineBreak;
  }
  for (const std::string& section : texts) {
    text += section;
    text += kLineBreak;
  }
  return text;
}

}  // namespace m2l
