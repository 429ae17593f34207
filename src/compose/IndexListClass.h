#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/StringList.h"

namespace m2l {

// One section of a document.
class TLektoIndexRec {
 public:
  // The line of the document text at which the section begins, counted from
  // 1; 0 until BuildIndexedText numbers the list.
  std::int32_t FirstLine = 0;
  // The section's title as the table of contents shows it.
  std::string Title;
  // The section's text, one item per line.
  StringList Lines;
  // More of the section's text, right after Lines: trimmed lines joined by
  // CR LF, borrowed from a list that outlives the entry (the additional
  // information, FillRecipeSections), so that a long text is not copied
  // into the section before it is copied into the document.
  std::string_view Tail;
};

// The sections of one document, in document order. Owns its entries; a
// reference from Add or Items stays valid as long as the list lives.
class TLektoIndexList {
 public:
  TLektoIndexList() = default;
  TLektoIndexList(const TLektoIndexList&) = delete;
  TLektoIndexList& operator=(const TLektoIndexList&) = delete;

  // Appends a new empty entry (FirstLine 0, empty Title and Lines).
  TLektoIndexRec& Add();
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // Raises EListError, carrying the index, outside 0 .. Count() - 1.
  TLektoIndexRec& Items(std::int32_t index);
  const TLektoIndexRec& Items(std::int32_t index) const;

 private:
  std::vector<std::unique_ptr<TLektoIndexRec>> items_;
};

// The signature line of the index block; the number of sections follows it.
inline constexpr std::string_view kLektoIndexSignature = "#!Lekto index ";
// Separates a section's first line number from its title in the index block.
inline constexpr std::string_view kLektoIndexSeparator = ":..";

// The document text of the list, Shift-JIS with CR LF after every line:
//   line 1               kLektoIndexSignature, then Count() in decimal
//   lines 2 .. N + 1     one per entry: FirstLine in decimal, ":..", Title
//   lines N + 2 ..       each entry's Lines rendered and trimmed, then CR LF
// Sets every entry's FirstLine to the line at which its text begins (an
// entry occupies the CR LF pairs of its trimmed text plus one line) and
// changes nothing else.
std::string BuildIndexedText(TLektoIndexList& list);

// The part of that text after the index block: each entry's lines rendered
// and trimmed, then CR LF. FirstLine is neither read nor set.
std::string SectionsText(const TLektoIndexList& list);

// A document text in the form the PalmDoc writer stores it: every CR LF of
// the text turned into one LF.
class StoredDocument {
 public:
  std::string_view Text() const { return bytes_.View().substr(begin_); }

 private:
  friend StoredDocument BuildStoredText(TLektoIndexList& list, ThreadPool* pool);
  ByteBuffer bytes_;
  std::size_t begin_ = 0;
};

// BuildIndexedText's text in its stored form, made in one pass over the
// sections, which both numbers them and copies them: what BuildIndexedText
// followed by the writer's line-end conversion gives, without the CR LF text
// in between. Sets FirstLine as BuildIndexedText does. Long sections are
// copied on the pool when one is given.
StoredDocument BuildStoredText(TLektoIndexList& list, ThreadPool* pool = nullptr);

}  // namespace m2l
