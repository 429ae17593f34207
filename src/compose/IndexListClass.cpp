#include "compose/IndexListClass.h"

#include <cstring>
#include <string_view>

#include "platform/Errors.h"

namespace m2l {
namespace {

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

// The signature line and one line per entry, from the entries' FirstLine.
std::string IndexBlock(const TLektoIndexList& list) {
  std::size_t size = kLektoIndexSignature.size() + kIndexLineOverhead;
  for (std::int32_t i = 0; i < list.Count(); ++i)
    size += kIndexLineOverhead + list.Items(i).Title.size();
  std::string text;
  text.reserve(size);
  text += kLektoIndexSignature;
  text += std::to_string(list.Count());
  text += kLineBreak;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TLektoIndexRec& entry = list.Items(i);
    text += std::to_string(entry.FirstLine);
    text += kLektoIndexSeparator;
    text += entry.Title;
    text += kLineBreak;
  }
  return text;
}

std::string_view SectionText(const TLektoIndexRec& entry) { return Trim(entry.Lines.Text()); }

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
  // A section's rendered text is its list's own buffer, so trimming it
  // copies nothing.
  std::size_t size = 0;
  std::int32_t first_line = count + 2;
  for (std::int32_t i = 0; i < count; ++i) {
    TLektoIndexRec& entry = list.Items(i);
    const std::string_view section = SectionText(entry);
    entry.FirstLine = first_line;
    first_line += LinesOccupied(section);
    size += section.size() + kLineBreak.size();
  }
  std::string text = IndexBlock(list);
  text.reserve(text.size() + size);
  for (std::int32_t i = 0; i < count; ++i) {
    text += SectionText(list.Items(i));
    text += kLineBreak;
  }
  return text;
}

StoredDocument BuildStoredText(TLektoIndexList& list) {
  const std::int32_t count = list.Count();
  // The sections are written first, behind room for the longest index block
  // they could need, and counted while they are copied; the index block
  // then goes right in front of them.
  std::size_t room = kLektoIndexSignature.size() + kIndexLineOverhead;
  std::size_t size = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const TLektoIndexRec& entry = list.Items(i);
    room += kIndexLineOverhead + entry.Title.size();
    size += SectionText(entry).size() + kLineBreak.size();
  }
  StoredDocument document;
  document.bytes_.Resize(room + size);
  char* const data = document.bytes_.Data();
  std::size_t end = room;
  std::int32_t first_line = count + 2;
  for (std::int32_t i = 0; i < count; ++i) {
    TLektoIndexRec& entry = list.Items(i);
    std::size_t pairs = 0;
    end += CopyCrLfAsLf(SectionText(entry), data + end, &pairs);
    data[end++] = '\n';
    entry.FirstLine = first_line;
    first_line += static_cast<std::int32_t>(pairs) + 1;
  }
  const std::string index = IndexBlock(list);
  std::string index_lf(index.size(), '\0');
  index_lf.resize(CopyCrLfAsLf(index, index_lf.data()));
  document.begin_ = room - index_lf.size();
  std::memcpy(data + document.begin_, index_lf.data(), index_lf.size());
  document.bytes_.Resize(end);
  return document;
}

}  // namespace m2l
