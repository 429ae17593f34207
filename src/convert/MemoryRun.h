#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "convert/OutputFormat.h"

namespace m2l {

class TRecipeManagement;

// Conversions of recipe files given as bytes, with nothing read or written
// but memory (the web page's core). They take the steps rci2prc takes, so
// the same files and choices give the same bytes; `now` is the time the
// outputs store.

// A file: its name (UTF-8, as the user gave it, folders allowed: "a/b.rci")
// and its bytes.
struct NamedBytes {
  std::string name;
  std::string bytes;
};

// A file that gave no output, and why: one line in the catalogue's
// language, as rci2prc says it after the file's name.
struct SkippedFile {
  std::string name;
  std::string why;
};

using MemoryResult = std::variant<NamedBytes, SkippedFile>;

// A book's recipes as its format keeps them until the book is made.
class MemoryBookRecipes {
 public:
  virtual ~MemoryBookRecipes() = default;
  // Keeps the recipe's part of the book; input_name is its file's name.
  virtual void Add(const TRecipeManagement& recipe, std::string_view input_name) = 0;
  virtual bool Empty() const = 0;
  // The book's bytes, with the default title. Call it once.
  virtual std::string Build(std::time_t now) = 0;
};

// A format written in memory: its entry in the format table
// (OutputFormat::memory).
struct MemoryForm {
  // The bytes of one recipe's file, as the format's write_recipe writes them.
  std::string (*recipe)(const TRecipeManagement& recipe, std::string_view input_name,
                        bool use_compression, std::time_t now);
  // An empty book of the format.
  std::unique_ptr<MemoryBookRecipes> (*book)(bool use_compression);
};

extern const MemoryForm kPrcInMemory;
extern const MemoryForm kEpubInMemory;

// One recipe file as `format` (which must have a memory form) writes it:
// named as rci2prc names it (the file name with the format's extension).
// use_compression is --no-compress's opposite, for the formats that take it.
MemoryResult ConvertBytes(const NamedBytes& input, const OutputFormat& format, bool use_compression,
                          std::time_t now);

// A book of `format` (which must have a memory form) with the default title,
// made of the files added, in order.
class MemoryBook {
 public:
  MemoryBook(const OutputFormat& format, bool use_compression);
  ~MemoryBook();
  MemoryBook(const MemoryBook&) = delete;
  MemoryBook& operator=(const MemoryBook&) = delete;

  // Loads the file and keeps its part of the book; the reason when it gives
  // none. The file's bytes are not kept.
  std::optional<SkippedFile> Add(const NamedBytes& input);
  // The book, named as its title with the format's extension ("レシピ集.prc"),
  // or why there is none (no recipe was added, or it cannot be built). Call
  // it once.
  MemoryResult Finish(std::time_t now);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace m2l
