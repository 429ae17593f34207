/*
 * Reads a finished EPUB back from memory and aborts the fuzz run on the first thing wrong.
 * CheckEpubArchive walks the zip entries in stored order with libzip and passes the XML ones to
 * WellFormedXml, which parses them with libxml2.
 */
#pragma once

#include <libxml/parser.h>
#include <zip.h>

#include <string>

namespace m2l::test {

inline bool WellFormedXml(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "f.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlFreeDoc(doc);
  return true;
}

// Traps unless the archive opens again, its mimetype comes first and every
// XML file in it is well-formed.
inline void CheckEpubArchive(const std::string& epub) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: epub must stay alive until the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(epub.data(), epub.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (archive == nullptr) __builtin_trap();
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) __builtin_trap();
    std::string name = stat.name;
    if (i == 0 && name != "mimetype") __builtin_trap();
    std::string bytes(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file == nullptr ||
        zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      __builtin_trap();
    }
    zip_fclose(file);
    bool xml = name.ends_with(".xhtml") || name.ends_with(".opf") || name.ends_with(".xml");
    if (xml && !WellFormedXml(bytes)) __builtin_trap();
  }
  // Discarding closes without writing anything and also frees the source, which the archive has
  // owned since it opened.
  zip_discard(archive);
  zip_error_fini(&error);
}

}  // namespace m2l::test
