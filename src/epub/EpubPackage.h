#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace m2l {

// One entry of the navigation document: its text (escaped XML), the
// document and fragment it opens, and the entries under it.
struct EpubNavEntry {
  std::string text;
  std::string href;
  std::vector<EpubNavEntry> children;
};

// A content document; path and id are relative to the content folder.
struct EpubContent {
  std::string path;  // "r0001.xhtml"
  std::string xhtml;
};

// A JPEG image, stored as it is. The bytes are not owned: they must outlive
// the building of the archive.
struct EpubImage {
  std::string path;  // "images/r0001-dish.jpg"
  std::string_view jpeg;
  bool cover = false;  // the publication's cover image
};

// Everything a publication holds. Texts are escaped XML (see EpubText.h).
struct EpubPublication {
  std::string title;
  std::vector<std::string> creators;
  std::string identifier;  // "urn:uuid:..."
  std::time_t modified = 0;
  // Spine order; each document's images follow it in the archive.
  struct Document {
    EpubContent content;
    std::vector<EpubImage> images;
  };
  std::vector<Document> documents;
  std::vector<EpubNavEntry> nav;
  // Deflate the text files (books), or store them (single recipes).
  bool deflate_text = false;
};

// The package document, the navigation document and the container file.
std::string PackageDocument(const EpubPublication& publication);
std::string NavigationDocument(const EpubPublication& publication);
std::string ContainerDocument();
// The style sheet every content document links to.
std::string_view StyleSheet();

// "2026-12-20T12:16:38Z": t in UTC, as dcterms:modified wants it. Raises
// Exception for a time before 1970 or after kLastOutputTime.
std::string ModifiedTime(std::time_t t);

// The whole EPUB file: a ZIP archive, "mimetype" first, the photographs
// stored, the text files deflated or stored as publication.deflate_text
// says, every entry timed at publication.modified in UTC. The same
// publication gives the same bytes in any time zone. An archive with
// deflated text is written by libzip (LibzipArchive), a stored one by
// StoredZip in the same layout.
//
// WriteEpubArchive writes it to the file open at fd (empty, seekable, at
// offset 0), with nothing held but what it is made from; raises EWriteError
// when a write fails, Exception when the archive cannot be made otherwise.
// BuildEpubArchive gives the same bytes in memory.
void WriteEpubArchive(const EpubPublication& publication, int fd);
std::string BuildEpubArchive(const EpubPublication& publication);

}  // namespace m2l
