#include "epub/EpubPackage.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "epub/EpubFormat.h"
#include "epub/ZipDosTime.h"
#include "platform/Clock.h"
#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

using namespace epub;

// zlib's usual balance of size and speed, for books: a book is written
// once, and its text (118 MB for 10,000 recipes) deflates to a third.
constexpr zip_uint32_t kDeflateLevel = 6;

constexpr std::string_view kLandmarksHeading = "ランドマーク";
constexpr std::string_view kBodymatterText = "本文";

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The manifest id of a file in the content folder: its name without folder
// and extension, with "img-" before an image's ("r0001", "img-r0001-dish").
std::string ManifestId(std::string_view path, bool image) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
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

void AppendNavList(std::string& out, const std::vector<EpubNavEntry>& entries, int depth) {
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "<ol>\n";
  for (const EpubNavEntry& entry : entries) {
    out += indent + "  <li><a href=\"" + entry.href + "\">" + entry.text + "</a>";
    if (!entry.children.empty()) {
      out += '\n';
      AppendNavList(out, entry.children, depth + 2);
      out += indent + "  ";
    }
    out += "</li>\n";
  }
  out += indent + "</ol>\n";
}

// libzip keeps an entry's time as a time_t and writes its fields through
// localtime_r, so the entries are given the time that shows the DOS fields
// in the local zone: made once per archive here, as libzip's own
// zip_file_set_dostime would make it with mktime for every entry (under
// glibc's time-zone lock, which the threads of a batch then wait for).
std::time_t LocalTimeShowing(DosTime dos) {
  std::tm local{};
  local.tm_isdst = -1;  // as the zone has it on that day
  local.tm_year = (dos.date >> 9) + kDosFirstYear - 1900;
  local.tm_mon = (dos.date >> 5 & 0xF) - 1;
  local.tm_mday = dos.date & 0x1F;
  local.tm_hour = dos.time >> 11;
  local.tm_min = dos.time >> 5 & 0x3F;
  local.tm_sec = (dos.time & 0x1F) * 2;
  return std::mktime(&local);
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

[[noreturn]] void Fail(std::string_view what, const char* reason) {
  throw Exception("EPUB: " + std::string(what), reason != nullptr ? reason : "");
}

// For an error of our own, which then must be released.
[[noreturn]] void Fail(std::string_view what, zip_error_t* error) {
  std::string reason = zip_error_strerror(error);
  zip_error_fini(error);
  Fail(what, reason.c_str());
}

// Where an archive goes: the descriptor of a file, written as libzip
// writes (libzip seeks back to complete each entry's local header).
struct FileSink {
  int fd;
  zip_error_t error;
  int write_errno = 0;  // the errno of a failed write, for EWriteError
};

zip_int64_t FileSinkCommand(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
  auto* sink = static_cast<FileSink*>(state);
  const auto fail = [&](int zip_error, int system_error) -> zip_int64_t {
    zip_error_set(&sink->error, zip_error, system_error);
    return -1;
  };
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
          ZIP_SOURCE_REMOVE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
      // An empty archive, which the truncating open replaces.
      if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = 0;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:  // in the empty archive that is read
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:  // the safe writer removes the file
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!WriteAll(sink->fd, std::string_view(static_cast<const char*>(data), length))) {
        sink->write_errno = errno;
        return fail(ZIP_ER_WRITE, errno);
      }
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      if (length < sizeof(zip_source_args_seek_t)) return fail(ZIP_ER_INVAL, 0);
      const auto* seek = static_cast<const zip_source_args_seek_t*>(data);
      if (::lseek(sink->fd, static_cast<off_t>(seek->offset), seek->whence) < 0)
        return fail(ZIP_ER_SEEK, errno);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = ::lseek(sink->fd, 0, SEEK_CUR);
      return at < 0 ? fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink->error, data, length);
    default:
      return fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

// An archive being written into a growing memory buffer, or to a file.
// Entries point at bytes the caller keeps alive until Finish.
class Archive {
 public:
  // Into memory; Finish returns the bytes.
  explicit Archive(DosTime time) : time_(LocalTimeShowing(time)) {
    zip_error_t error;
    zip_error_init(&error);
    target_.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target_) Fail("cannot make a buffer", &error);
    Open();
  }

  // To the file open at fd; Finish writes it there.
  Archive(DosTime time, int fd) : time_(LocalTimeShowing(time)) {
    sink_.fd = fd;
    zip_error_init(&sink_.error);
    zip_error_t error;
    zip_error_init(&error);
    target_.reset(zip_source_function_create(FileSinkCommand, &sink_, &error));
    if (!target_) Fail("cannot make a file source", &error);
    Open();
  }

  ~Archive() {
    archive_.reset();
    target_.reset();
    if (sink_.fd >= 0) zip_error_fini(&sink_.error);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  void Add(std::string_view name, std::string_view bytes, bool deflate) {
    zip_source_t* source = zip_source_buffer(archive_.get(), bytes.data(), bytes.size(), 0);
    if (source == nullptr) Fail("cannot add a file", zip_strerror(archive_.get()));
    zip_int64_t index =
        zip_file_add(archive_.get(), std::string(name).c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(source);
      Fail("cannot add a file", zip_strerror(archive_.get()));
    }
    auto entry = static_cast<zip_uint64_t>(index);
    std::int32_t method = deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (zip_set_file_compression(archive_.get(), entry, method, deflate ? kDeflateLevel : 0) != 0 ||
        zip_file_set_mtime(archive_.get(), entry, time_, 0) != 0) {
      Fail("cannot set a file's attributes", zip_strerror(archive_.get()));
    }
  }

  // Writes the archive.
  void Close() {
    if (zip_close(archive_.get()) != 0) {
      if (sink_.write_errno != 0) throw EWriteError(ErrnoReason(sink_.write_errno));
      Fail("cannot write the archive", zip_strerror(archive_.get()));
    }
    archive_.release();  // zip_close freed it
  }

  // Writes the archive into memory and returns its bytes.
  std::string Finish() {
    Close();
    zip_source_t* source = target_.get();
    if (zip_source_open(source) != 0)
      Fail("cannot read the archive", zip_error_strerror(zip_source_error(source)));
    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      zip_source_close(source);
      Fail("cannot read the archive", zip_error_strerror(zip_source_error(source)));
    }
    bytes.resize(stat.size);
    zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
      Fail("cannot read the archive", zip_error_strerror(zip_source_error(source)));
    }
    return bytes;
  }

 private:
  void Open() {
    // The target outlives the archive: a buffer's bytes are read back after
    // the archive is closed.
    zip_source_keep(target_.get());
    zip_error_t error;
    zip_error_init(&error);
    archive_.reset(zip_open_from_source(target_.get(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive_) {
      zip_source_free(target_.get());  // the reference the failed open did not take
      Fail("cannot open an archive", &error);
    }
  }

  std::time_t time_;
  FileSink sink_{-1, {}, 0};
  SourcePtr target_;
  ArchivePtr archive_;
};

// Every file of the publication, in the archive's order.
void AddFiles(const EpubPublication& publication, Archive& archive, const std::string& container,
              const std::string& package, const std::string& navigation) {
  const std::string folder(kContentFolder);
  const bool deflate = publication.deflate_text;
  archive.Add(kMimetypeName, kMimetype, false);
  archive.Add(kContainerName, container, deflate);
  archive.Add(folder + std::string(kPackageName), package, deflate);
  archive.Add(folder + std::string(kNavName), navigation, deflate);
  archive.Add(folder + std::string(kStyleName), StyleSheet(), deflate);
  for (const auto& document : publication.documents) {
    archive.Add(folder + document.content.path, document.content.xhtml, deflate);
    // JPEG data does not deflate; storing it keeps the bytes as they are.
    for (const EpubImage& image : document.images)
      archive.Add(folder + image.path, image.jpeg, false);
  }
}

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

std::string BuildEpubArchive(const EpubPublication& publication) {
  const std::string container = ContainerDocument();
  const std::string package = PackageDocument(publication);
  const std::string navigation = NavigationDocument(publication);
  Archive archive(ToDosTime(publication.modified));
  AddFiles(publication, archive, container, package, navigation);
  return archive.Finish();
}

void WriteEpubArchive(const EpubPublication& publication, int fd) {
  const std::string container = ContainerDocument();
  const std::string package = PackageDocument(publication);
  const std::string navigation = NavigationDocument(publication);
  Archive archive(ToDosTime(publication.modified), fd);
  AddFiles(publication, archive, container, package, navigation);
  archive.Close();
}

}  // namespace m2l
