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

// A section's trimmed text in at most two pieces: its lines, and the
// borrowed tail, which is trimmed already; nothing of the text lies between
// them, and no line break straddles them (the tail begins with a byte that
// trimming keeps).
struct SectionPieces {
  std::string_view lines;
  std::string_view tail;

  std::size_t Size() const { return lines.size() + tail.size(); }
};

SectionPieces SectionText(const TLektoIndexRec& entry) {
  if (entry.Tail.empty()) return {Trim(entry.Lines.Text()), {}};
  std::string_view lines = entry.Lines.Text();
  while (!lines.empty() && IsTrimmedByte(lines.front())) lines.remove_prefix(1);
  return {lines, entry.Tail};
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

std::string SectionsText(const TLektoIndexList& list) {
  std::size_t size = 0;
  for (std::int32_t i = 0; i < list.Count(); ++i)
    size += SectionText(list.Items(i)).Size() + kLineBreak.size();
  std::string text;
  text.reserve(size);
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const SectionPieces section = SectionText(list.Items(i));
    text += section.lines;
    text += section.tail;
    text += kLineBreak;
  }
  return text;
}

std::string BuildIndexedText(TLektoIndexList& list) {
  // A section's rendered text is its list's own buffer, so trimming it
  // copies nothing.
  std::int32_t first_line = list.Count() + 2;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TLektoIndexRec& entry = list.Items(i);
    const SectionPieces section = SectionText(entry);
    entry.FirstLine = first_line;
    first_line += LinesOccupied(section.lines) + LinesOccupied(section.tail) - 1;
  }
  return IndexBlock(list) + SectionsText(list);
}

StoredDocument BuildStoredText(TLektoIndexList& list, ThreadPool* pool) {
  const std::int32_t count = list.Count();
  // The sections are written first, behind room for the longest index block
  // they could need, and counted while they are copied; the index block
  // then goes right in front of them.
  std::size_t room = kLektoIndexSignature.size() + kIndexLineOverhead;
  std::size_t size = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const TLektoIndexRec& entry = list.Items(i);
    room += kIndexLineOverhead + entry.Title.size();
    size += SectionText(entry).Size() + kLineBreak.size();
  }
  StoredDocument document;
  document.bytes_.Resize(room + size);
  char* const data = document.bytes_.Data();
  std::size_t end = room;
  std::int32_t first_line = count + 2;
  for (std::int32_t i = 0; i < count; ++i) {
    TLektoIndexRec& entry = list.Items(i);
    const SectionPieces section = SectionText(entry);
    std::size_t line_pairs = 0;
    std::size_t tail_pairs = 0;
    end += CopyCrLfAsLf(section.lines, data + end, &line_pairs, pool);
    end += CopyCrLfAsLf(section.tail, data + end, &tail_pairs, pool);
    data[end++] = '\n';
    entry.FirstLine = first_line;
    first_line += static_cast<std::int32_t>(line_pairs + tail_pairs) + 1;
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
