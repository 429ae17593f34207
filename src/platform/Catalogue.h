#pragma once

#include <string_view>

namespace m2l {

// A message catalogue in gettext's .mo form, read where it lies in memory:
// the translations of a build that has no gettext (the web core). The bytes
// must outlive the object.
class Catalogue {
 public:
  // An empty catalogue when bytes are no .mo file of this byte order.
  explicit Catalogue(std::string_view bytes);

  // The translation of message, or message itself when there is none.
  const char* Find(const char* message) const;

 private:
  std::string_view Entry(std::size_t table, std::size_t index) const;

  std::string_view bytes_;
  std::size_t count_ = 0;
  std::size_t originals_ = 0;     // offset of the table of original strings
  std::size_t translations_ = 0;  // offset of the table of translations
};

// The Japanese catalogue built into the web core (CatalogueData.cpp, made
// from po/ja.po by the build).
std::string_view EmbeddedCatalogue();

}  // namespace m2l
