#include "compose/IndexListClass.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/ThreadPool.h"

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

namespace {

// Entries that a book's stored text is laid out in, on one thread at a time.
constexpr std::size_t kLayoutRun = 64;

// The sections' stored bytes written from `room` on, each section's place
// worked out first from its stored length (a prefix sum), so that the
// sections are counted and copied on the pool; returns the end.
std::size_t LayOutSections(TLektoIndexList& list, char* data, std::size_t room, ThreadPool* pool) {
  const auto count = static_cast<std::size_t>(list.Count());
  const std::size_t runs = (count + kLayoutRun - 1) / kLayoutRun;
  const auto for_each_entry = [&](const std::function<void(std::size_t)>& body) {
    ForEachOn(pool, runs, [&](std::size_t run) {
      const std::size_t end = std::min(count, (run + 1) * kLayoutRun);
      for (std::size_t i = run * kLayoutRun; i < end; ++i) body(i);
    });
  };
  std::vector<std::size_t> pairs(count);
  for_each_entry([&](std::size_t i) {
    const SectionPieces section = SectionText(list.Items(static_cast<std::int32_t>(i)));
    pairs[i] = CountCrLfPairs(section.lines) + CountCrLfPairs(section.tail);
  });
  std::vector<std::size_t> begin(count);
  std::size_t end = room;
  std::int32_t first_line = list.Count() + 2;
  for (std::size_t i = 0; i < count; ++i) {
    TLektoIndexRec& entry = list.Items(static_cast<std::int32_t>(i));
    begin[i] = end;
    end += SectionText(entry).Size() - pairs[i] + 1;
    entry.FirstLine = first_line;
    first_line += static_cast<std::int32_t>(pairs[i]) + 1;
  }
  for_each_entry([&](std::size_t i) {
    const SectionPieces section = SectionText(list.Items(static_cast<std::int32_t>(i)));
    std::size_t at = begin[i];
    at += CopyCrLfAsLf(section.lines, data + at);
    at += CopyCrLfAsLf(section.tail, data + at);
    data[at] = '\n';
  });
  return end;
}

// The sections' stored bytes written from `room` on in one pass, which both
// counts and copies them; returns the end.
std::size_t CopySections(TLektoIndexList& list, char* data, std::size_t room, ThreadPool* pool) {
  std::size_t end = room;
  std::int32_t first_line = list.Count() + 2;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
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
  return end;
}

}  // namespace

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
  // A book's many sections are laid out on the pool; a recipe's few, each
  // perhaps long, in one pass, a long one in pieces on the pool.
  const std::size_t end = pool != nullptr && static_cast<std::size_t>(count) > kLayoutRun
                              ? LayOutSections(list, data, room, pool)
                              : CopySections(list, data, room, pool);
  const std::string index = IndexBlock(list);
  std::string index_lf(index.size(), '\0');
  index_lf.resize(CopyCrLfAsLf(index, index_lf.data()));
  document.begin_ = room - index_lf.size();
  std::memcpy(data + document.begin_, index_lf.data(), index_lf.size());
  document.bytes_.Resize(end);
  return document;
}

}  // namespace m2l
