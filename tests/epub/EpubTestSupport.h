#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace m2l::test {

// One file of a ZIP archive, as libzip reads it back.
struct ZipEntry {
  std::string name;
  std::string data;
  std::uint16_t method = 0;  // ZIP_CM_STORE or ZIP_CM_DEFLATE
};

// The archive's entries in their order; fails the test when libzip cannot
// read it.
std::vector<ZipEntry> ReadZip(const std::string& bytes);
const ZipEntry* FindEntry(const std::vector<ZipEntry>& entries, std::string_view name);

// The text lines of the sections of a content document, by section id: each
// h2, h3, p and li begins a line, and each table row, its cells joined with
// "…" as the PalmDoc document joins a name and its amount; a <br/> begins
// another line, text is joined as it stands (entities resolved). Fails the test when the document
// is not well-formed XML.
std::map<std::string, std::vector<std::string>> SectionLines(const std::string& xhtml);

// The links of the navigation document's nav of that epub:type ("toc",
// "landmarks"), in order: each its text, its href, its depth (1 for the
// outermost list) and its epub:type.
struct NavLink {
  std::string text;
  std::string href;
  int depth = 0;
  std::string type;
  bool operator==(const NavLink&) const = default;
};
void PrintTo(const NavLink& link, std::ostream* os);
std::vector<NavLink> NavLinks(const std::string& nav_xhtml, std::string_view epub_type);

// The texts of all elements of that local name, in document order.
std::vector<std::string> ElementTexts(const std::string& xml, std::string_view name);
// The values of an attribute on all elements of that local name.
std::vector<std::string> AttributeValues(const std::string& xml, std::string_view element,
                                         std::string_view attribute);

}  // namespace m2l::test
