#pragma once

#include <cstdint>
#include <map>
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
// h2, p and li begins a line, a <br/> begins another, text is joined as it
// stands (entities resolved). Fails the test when the document is not
// well-formed XML.
std::map<std::string, std::vector<std::string>> SectionLines(const std::string& xhtml);

// The texts of all elements of that local name, in document order.
std::vector<std::string> ElementTexts(const std::string& xml, std::string_view name);
// The values of an attribute on all elements of that local name.
std::vector<std::string> AttributeValues(const std::string& xml, std::string_view element,
                                         std::string_view attribute);

}  // namespace m2l::test
