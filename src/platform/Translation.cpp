#include "platform/Translation.h"

#include <langinfo.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/Catalogue.h"
#include "platform/Iconv.h"
#include "platform/Paths.h"

namespace m2l {
namespace {

constexpr const char* kDomain = "mirel2lekto";
constexpr const char* kLibcDomain = "libc";
constexpr std::string_view kBuildTreeCatalogues = "/locale";
constexpr std::string_view kInstalledCatalogues = "/../share/locale";

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  return ContainingFolder(path);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsUtf8Codeset(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
}

// The length of the UTF-8 sequence that begins with lead, or 1 for a byte
// that cannot begin one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

void InitTranslation() {
  // Only the language of messages and the character set of the terminal
  // come from the environment: numbers, times and sorting in the files we
  // write stay the same in every locale.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  std::string folder = ProgramFolder();
  for (std::string_view below : {kBuildTreeCatalogues, kInstalledCatalogues}) {
    std::string catalogues = folder + std::string(below);
    if (!folder.empty() && IsFolder(catalogues)) {
      ::bindtextdomain(kDomain, catalogues.c_str());
      break;
    }
  }
  // Our messages are UTF-8; ToLocaleCharset converts them on output, so that
  // the system's own Japanese messages and ours take the same road.
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  // The C library's own texts (strerror) too, which would otherwise come in
  // the locale's set and be converted twice.
  ::bind_textdomain_codeset(kLibcDomain, "UTF-8");
}

#ifdef M2L_EMBEDDED_CATALOGUE
const char* Tr(const char* english) {
  static const Catalogue catalogue(EmbeddedCatalogue());
  return catalogue.Find(english);
}
#else
const char* Tr(const char* english) { return ::dgettext(kDomain, english); }
#endif

std::string Format(std::string_view pattern, std::span<const std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    std::size_t at = i + 1;
    std::size_t position = 0;
    while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9')
      position = position * 10 + static_cast<std::size_t>(pattern[at++] - '0');
    bool positional = position > 0 && at < pattern.size() && pattern[at] == '$';
    if (positional) ++at;
    if (pattern[i + 1] == '%') {
      out += '%';
      i += 1;
    } else if (at < pattern.size() && pattern[at] == 's' && (positional || at == i + 1)) {
      std::size_t index = positional ? position - 1 : next++;
      if (index < values.size()) out += values[index];
      i = at;
    } else {
      out += '%';
    }
  }
  return out;
}

bool LocaleCharsetIsUtf8() { return IsUtf8Codeset(::nl_langinfo(CODESET)); }

std::string ToLocaleCharset(std::string_view utf8) {
  const char* codeset = ::nl_langinfo(CODESET);
  if (IsUtf8Codeset(codeset)) return std::string(utf8);
  std::optional<Iconv> cd = Iconv::TryOpen(codeset, "UTF-8");
  if (!cd) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::string_view in = utf8;
  while (!cd->Convert(in, out)) {
    // A character the set cannot show, or bytes that are not UTF-8.
    const std::size_t skip =
        std::min(in.size(), SequenceLength(static_cast<unsigned char>(in.front())));
    out += '?';
    in.remove_prefix(skip);
  }
  // A set with shift states (ISO-2022-JP) goes back to its initial one.
  cd->Finish(out);
  return out;
}

}  // namespace m2l
