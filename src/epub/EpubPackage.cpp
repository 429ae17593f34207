#include "epub/EpubPackage.h"

#include "epub/EpubFormat.h"
#include "epub/LibzipArchive.h"
#include "epub/StoredZip.h"
#include "epub/ZipDosTime.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

using namespace epub;

constexpr std::string_view kLandmarksHeading = "ランドマーク";
constexpr std::string_view kBodymatterText = "本文";

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The manifest id of a file in the content folder: its name without folder
// and extension, with "img-" before an image's ("r0001", "img-r0001-dish").
std::string ManifestId(std::string_view path, bool image) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The folder goes first, then all from the last dot: "images/r0001-dish.jpg" becomes
  // "r0001-dish.jpg", then "r0001-dish". Without a dot, rfind gives npos and the name stays whole.
  // Paths that differ only in folder or extension would share an id, so their stems must differ.
  name = name.substr(0, name.rfind('.'));
  return (image ? "img-" : "") + std::string(name);
}

bool HasImages(const EpubPublication& publication) {
  for (const auto& document : publication.documents)
    if (!document.images.empty()) return true;
  return false;
}

// What a reader or a library needs to know of the publication's access:
// text that says everything (the photographs have text alternatives), the
// headings and navigation to move by, no hazards. It describes and claims no
// conformance.
void AppendAccessibility(std::string& opf, bool images) {
  auto meta = [&opf](std::string_view property, std::string_view value) {
    opf += "    <meta property=\"schema:";
    opf += property;
    opf += "\">";
    opf += value;
    opf += "</meta>\n";
  };
  meta("accessMode", "textual");
  if (images) meta("accessMode", "visual");
  meta("accessModeSufficient", "textual");
  meta("accessibilityFeature", "structuralNavigation");
  meta("accessibilityFeature", "tableOfContents");
  meta("accessibilityFeature", "readingOrder");
  if (images) meta("accessibilityFeature", "alternativeText");
  meta("accessibilityHazard", "none");
  meta("accessibilitySummary",
       images ? "レシピの文章はすべて文字で読めます。見出しと目次で料理と項目を移動できます。"
                "写真には何の写真かを示す代替テキストがあります。"
              : "レシピの文章はすべて文字で読めます。見出しと目次で料理と項目を移動できます。");
}

// Writes one list and calls itself for the entries below. The depth counts steps of two spaces; a
// nested list is two steps deeper because its <li> takes the step between. From depth 1, the outer
// <ol> stands at 2 spaces, its <li> at 4 and an inner <ol> at 6.
void AppendNavList(std::string& out, const std::vector<EpubNavEntry>& entries, int depth) {
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "<ol>\n";
  for (const EpubNavEntry& entry : entries) {
    out += indent + "  <li><a href=\"" + entry.href + "\">" + entry.text + "</a>";
    // The nested list must stand inside the <li>, after the link. A leaf gets no list, as a
    // navigation document may not hold an empty <ol>.
    if (!entry.children.empty()) {
      out += '\n';
      AppendNavList(out, entry.children, depth + 2);
      out += indent + "  ";
    }
    out += "</li>\n";
  }
  out += indent + "</ol>\n";
}

// One file of the archive; its bytes belong to the publication or to the
// documents made for it.
struct PackageFile {
  std::string name;
  std::string_view bytes;
  bool deflate;
};

// The documents made for a publication and every file of its archive, in
// the archive's order; the files point into the documents and the
// publication.
struct PackageContents {
  explicit PackageContents(const EpubPublication& publication)
      : container(ContainerDocument()),
        package(PackageDocument(publication)),
        navigation(NavigationDocument(publication)) {
    const std::string folder(kContentFolder);
    const bool deflate = publication.deflate_text;
    files = {
        {std::string(kMimetypeName), kMimetype, false},
        {std::string(kContainerName), container, deflate},
        {folder + std::string(kPackageName), package, deflate},
        {folder + std::string(kNavName), navigation, deflate},
        {folder + std::string(kStyleName), StyleSheet(), deflate},
    };
    for (const auto& document : publication.documents) {
      files.push_back({folder + document.content.path, document.content.xhtml, deflate});
      // JPEG data does not deflate; storing it keeps the bytes as they are.
      for (const EpubImage& image : document.images)
        files.push_back({folder + image.path, image.jpeg, false});
    }
  }
  PackageContents(const PackageContents&) = delete;
  PackageContents& operator=(const PackageContents&) = delete;

  std::vector<StoredZipEntry> StoredEntries() const {
    std::vector<StoredZipEntry> entries;
    entries.reserve(files.size());
    for (const PackageFile& file : files) entries.push_back({file.name, file.bytes});
    return entries;
  }
  void AddTo(LibzipArchive& archive) const {
    for (const PackageFile& file : files) archive.Add(file.name, file.bytes, file.deflate);
  }

  const std::string container;
  const std::string package;
  const std::string navigation;
  std::vector<PackageFile> files;
};

}  // namespace

std::string ModifiedTime(std::time_t t) {
  std::tm utc{};
  if (t < 0 || t > kLastOutputTime || gmtime_r(&t, &utc) == nullptr)
    throw Exception(Format(Tr("date out of range: %s seconds since 1970"), {std::to_string(t)}));
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

std::string PackageDocument(const EpubPublication& publication) {
  std::string opf(kXmlDeclaration);
  opf +=
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"uid\" xml:lang=\"" +
      std::string(kLanguage) + "\">\n";
  opf += "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  opf += "    <dc:identifier id=\"uid\">" + publication.identifier + "</dc:identifier>\n";
  opf += "    <dc:title>" + publication.title + "</dc:title>\n";
  opf += "    <dc:language>" + std::string(kLanguage) + "</dc:language>\n";
  for (const std::string& creator : publication.creators) {
    opf += "    <dc:creator>" + creator + "</dc:creator>\n";
  }
  opf +=
      "    <meta property=\"dcterms:modified\">" + ModifiedTime(publication.modified) + "</meta>\n";
  AppendAccessibility(opf, HasImages(publication));
  // The EPUB 2 form of the cover, for readers that know only that one.
  for (const auto& document : publication.documents) {
    for (const EpubImage& image : document.images) {
      if (image.cover) {
        opf += "    <meta name=\"cover\" content=\"" + ManifestId(image.path, true) + "\"/>\n";
      }
    }
  }
  opf += "  </metadata>\n  <manifest>\n";
  opf += "    <item id=\"nav\" href=\"" + std::string(kNavName) + "\" media-type=\"" +
         std::string(kXhtmlMediaType) + "\" properties=\"nav\"/>\n";
  opf += "    <item id=\"style\" href=\"" + std::string(kStyleName) + "\" media-type=\"" +
         std::string(kCssMediaType) + "\"/>\n";
  for (const auto& document : publication.documents) {
    opf += "    <item id=\"" + ManifestId(document.content.path, false) + "\" href=\"" +
           document.content.path + "\" media-type=\"" + std::string(kXhtmlMediaType) + "\"/>\n";
    for (const EpubImage& image : document.images) {
      opf += "    <item id=\"" + ManifestId(image.path, true) + "\" href=\"" + image.path +
             "\" media-type=\"" + std::string(kJpegMediaType) + "\"" +
             (image.cover ? " properties=\"cover-image\"" : "") + "/>\n";
    }
  }
  opf += "  </manifest>\n  <spine>\n";
  for (const auto& document : publication.documents) {
    opf += "    <itemref idref=\"" + ManifestId(document.content.path, false) + "\"/>\n";
  }
  opf += "  </spine>\n</package>\n";
  return opf;
}

std::string NavigationDocument(const EpubPublication& publication) {
  std::string nav(kXmlDeclaration);
  nav += "<!DOCTYPE html>\n";
  nav +=
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "xml:lang=\"" +
      std::string(kLanguage) + "\" lang=\"" + std::string(kLanguage) + "\">\n";
  nav += "<head>\n  <meta charset=\"UTF-8\"/>\n  <title>" + publication.title + "</title>\n";
  nav += "  <link rel=\"stylesheet\" type=\"text/css\" href=\"" + std::string(kStyleName) +
         "\"/>\n</head>\n<body>\n";
  nav +=
      "<nav epub:type=\"toc\" role=\"doc-toc\" id=\"toc\">\n  <h1>" + publication.title + "</h1>\n";
  AppendNavList(nav, publication.nav, 1);
  nav += "</nav>\n";
  // Where the reading begins: the first document of the spine.
  if (!publication.documents.empty()) {
    nav += "<nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n  <h2>" +
           std::string(kLandmarksHeading) +
           "</h2>\n  <ol>\n    <li><a epub:type=\"bodymatter\" href=\"" +
           publication.documents.front().content.path + "\">" + std::string(kBodymatterText) +
           "</a></li>\n  </ol>\n</nav>\n";
  }
  nav += "</body>\n</html>\n";
  return nav;
}

std::string ContainerDocument() {
  // full-path counts from the root of the archive, so the folder is included ("EPUB/package.opf"),
  // unlike the hrefs in the manifest.
  return std::string(kXmlDeclaration) +
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"" +
         std::string(kContentFolder) + std::string(kPackageName) +
         "\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>\n";
}

// Shaped for a phone's screen, in CSS that every reader shows: every text
// breaks where it must rather than run off the side (the older property and
// value first, for readers that lack the newer), and no photograph is taller
// than the screen (pixels first, for readers without viewport units), with
// its aspect ratio kept.
std::string_view StyleSheet() {
  return "body { margin: 0 0.8em; line-height: 1.6; word-wrap: break-word; "
         "overflow-wrap: break-word; overflow-wrap: anywhere; }\n"
         "h1 { font-size: 1.5em; margin: 0.6em 0 0.4em; }\n"
         "h2 { clear: both; font-size: 1.15em; margin: 1.2em 0 0.4em; "
         "border-bottom: 1px solid #999; }\n"
         "h3 { font-size: 1em; margin: 0.6em 0 0.2em; }\n"
         "p { margin: 0.2em 0; }\n"
         ".label { font-weight: bold; }\n"
         "nav.sections ul { list-style: none; margin: 0.2em 0 0.6em; padding: 0; }\n"
         "nav.sections li { display: inline; margin-right: 1em; }\n"
         "img { width: auto; height: auto; max-width: 100%; max-height: 600px; "
         "max-height: 90vh; }\n"
         ".dish-photo { margin: 0.5em 0; text-align: center; }\n"
         ".maker-photo { float: right; max-width: 30%; max-height: 200px; max-height: 30vh; "
         "margin: 0 0 0.4em 0.6em; }\n"
         "table.materials { width: 100%; border-collapse: collapse; margin: 0.2em 0; }\n"
         "table.materials td { vertical-align: top; padding: 0.1em 0.6em 0.1em 0; "
         "border-bottom: 1px dotted #bbb; }\n"
         "table.materials td.amount { text-align: right; padding-right: 0; }\n"
         "ol.steps { margin: 0.2em 0; padding-left: 2em; }\n"
         "ol.steps li { margin: 0.4em 0; }\n";
}

// Stored archives (the batch's, thousands of them) are laid out here and
// written in one call: libzip takes glibc's time-zone lock three times for
// every entry, which the batch's threads then wait for, and writes an entry
// in several calls.
std::string BuildEpubArchive(const EpubPublication& publication) {
  const PackageContents contents(publication);
  const DosTime time = ToDosTime(publication.modified);
  if (!publication.deflate_text) return StoredZipBytes(contents.StoredEntries(), time);
  LibzipArchive archive("EPUB", time);
  contents.AddTo(archive);
  return archive.Finish();
}

void WriteEpubArchive(const EpubPublication& publication, int fd) {
  const PackageContents contents(publication);
  const DosTime time = ToDosTime(publication.modified);
  if (publication.deflate_text) {
    LibzipArchive archive("EPUB", time, fd);
    contents.AddTo(archive);
    archive.Close();
  } else {
    WriteStoredZip(fd, contents.StoredEntries(), time);
  }
}

}  // namespace m2l
