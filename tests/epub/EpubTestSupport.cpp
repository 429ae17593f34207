/*
 * Parses XHTML with libxml2 and reads ZIP archives with libzip, turning both into plain strings
 * and structs that tests can compare. Each XML reader parses its input afresh, returns an empty
 * result when no document comes back, and otherwise walks the tree for the elements it wants,
 * handing their children to the collecting helpers where lines or links are needed. Malformed XML
 * or an unreadable archive is recorded as a non-fatal test failure, so the calling test runs on
 * with an empty result.
 */
#include "EpubTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <memory>

namespace m2l::test {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr Parse(const std::string& xml) {
  // Without the recover option libxml2 returns null for malformed input rather than a repaired
  // tree. Its own messages are silenced, which leaves the expectation below to report the failure,
  // and network access is off.
  DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.xml", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  EXPECT_NE(doc, nullptr) << "not well-formed:\n" << xml;
  return doc;
}

std::string_view Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Joins the text of all descendants, so markup inside the element disappears. libxml2 returns an
// allocated copy that must be freed here.
std::string Text(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Walks every element below node, calling visit for each.
template <typename Visit>
void Walk(xmlNode* node, const Visit& visit) {
  // The start node and its following siblings are included, and a parent is visited before its
  // children, which gives document order.
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      visit(n);
      Walk(n->children, visit);
    }
  }
}

// The inline content of a block: text as it stands, a new line at each <br/>.
void CollectInline(const xmlNode* node, std::vector<std::string>& lines) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE) {
      // Needs at least one line in the vector, so callers add one before the first call.
      lines.back() += reinterpret_cast<const char*>(n->content);
    } else if (n->type == XML_ELEMENT_NODE) {
      if (Name(n) == "br") lines.emplace_back();
      CollectInline(n->children, lines);
    }
  }
}

// Each block (h2, h3, p, li) begins a line, and so does each table row,
// whose cells are joined with "…"; the text between blocks is layout.
void CollectLines(const xmlNode* node, std::vector<std::string>& lines) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    std::string_view name = Name(n);
    // A block nested in another, such as a p in an li, starts no line of its own, because
    // CollectInline takes over from here.
    if (name == "h2" || name == "h3" || name == "p" || name == "li") {
      lines.emplace_back();
      CollectInline(n->children, lines);
    } else if (name == "tr") {
      lines.emplace_back();
      bool first = true;
      for (const xmlNode* cell = n->children; cell != nullptr; cell = cell->next) {
        if (cell->type != XML_ELEMENT_NODE) continue;
        // The flag, not the text so far, decides on the separator, so an empty first cell still
        // gives "…b".
        if (!first) lines.back() += "…";
        first = false;
        CollectInline(cell->children, lines);
      }
    } else {
      CollectLines(n->children, lines);
    }
  }
}

std::string Attribute(xmlNode* node, const char* name) {
  // xmlGetProp ignores namespaces, which is why "type" also finds epub:type. A missing attribute
  // and an empty one both give "".
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

void CollectLinks(xmlNode* node, int depth, std::vector<NavLink>& links) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Name(n) == "a") {
      links.push_back({Text(n), Attribute(n, "href"), depth, Attribute(n, "type")});
      continue;
    }
    // Only entering an ol adds a level: from 0 at the nav, a link in the outer list gets 1 and one
    // in a list nested in it gets 2.
    CollectLinks(n->children, depth + (Name(n) == "ol" ? 1 : 0), links);
  }
}

}  // namespace

void PrintTo(const NavLink& link, std::ostream* os) {
  *os << "{" << link.text << ", " << link.href << ", " << link.depth << ", " << link.type << "}";
}

std::vector<NavLink> NavLinks(const std::string& nav_xhtml, std::string_view epub_type) {
  std::vector<NavLink> links;
  DocPtr doc = Parse(nav_xhtml);
  if (!doc) return links;
  Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    if (Name(n) == "nav" && Attribute(n, "type") == epub_type) CollectLinks(n->children, 0, links);
  });
  return links;
}

std::vector<ZipEntry> ReadZip(const std::string& bytes) {
  std::vector<ZipEntry> entries;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the buffer with the caller; libzip reads from bytes directly, so it
  // must outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (archive == nullptr) {
    ADD_FAILURE() << "libzip cannot read the archive: " << zip_error_strerror(&error);
    // A successful open hands the source to the archive, which releases it on discard; after a
    // failed open it still has to be freed here.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    ZipEntry entry;
    entry.name = stat.name;
    entry.method = stat.comp_method;
    entry.data.resize(stat.size);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(file, nullptr) << entry.name;
    if (file) {
      EXPECT_EQ(zip_fread(file, entry.data.data(), stat.size), static_cast<zip_int64_t>(stat.size));
      zip_fclose(file);
    }
    // An entry that could not be opened is still listed, its data left as zero bytes, so later
    // entries keep their positions.
    entries.push_back(std::move(entry));
  }
  zip_discard(archive);
  return entries;
}

// Returns the first match, or null. The pointer refers into the vector and is valid only while
// that stays alive and unchanged.
const ZipEntry* FindEntry(const std::vector<ZipEntry>& entries, std::string_view name) {
  for (const ZipEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

std::map<std::string, std::vector<std::string>> SectionLines(const std::string& xhtml) {
  std::map<std::string, std::vector<std::string>> sections;
  DocPtr doc = Parse(xhtml);
  if (!doc) return sections;
  Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    if (Name(n) != "section") return;
    xmlChar* id = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"));
    // The lookup creates the key even for a section without lines. Sections that share an id, or
    // have none, append to the same list, and lines of a nested section appear under the outer id
    // as well.
    std::vector<std::string>& lines = sections[id ? reinterpret_cast<const char*>(id) : ""];
    xmlFree(id);
    CollectLines(n->children, lines);
  });
  return sections;
}

std::vector<std::string> ElementTexts(const std::string& xml, std::string_view name) {
  std::vector<std::string> texts;
  DocPtr doc = Parse(xml);
  if (!doc) return texts;
  Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    if (Name(n) == name) texts.push_back(Text(n));
  });
  return texts;
}

std::vector<std::string> AttributeValues(const std::string& xml, std::string_view element,
                                         std::string_view attribute) {
  std::vector<std::string> values;
  DocPtr doc = Parse(xml);
  if (!doc) return values;
  // libxml2 needs a terminated string, which a string_view does not guarantee.
  std::string attr(attribute);
  Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    if (Name(n) != element) return;
    xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(attr.c_str()));
    // Elements without the attribute add nothing, while an empty value adds "".
    if (value) values.emplace_back(reinterpret_cast<const char*>(value));
    xmlFree(value);
  });
  return values;
}

}  // namespace m2l::test
