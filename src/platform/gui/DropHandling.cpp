#include "platform/gui/DropHandling.h"

#include <QMimeData>

#include "platform/AsciiCase.h"

namespace m2l {
namespace {

constexpr char kUriListFormat[] = "text/uri-list";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FoldAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%HH" becomes its byte; a "%" not followed by two hex digits stays.
std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      high = HexValue(text[i + 1]);
      low = HexValue(text[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

}  // namespace

std::optional<std::string> LocalPathOfFileUrl(std::string_view url) {
  if (!StartsWithIgnoringAsciiCase(url, "file:")) return std::nullopt;
  std::string_view rest = url.substr(5);
  // A query or fragment is no part of a file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsIgnoringAsciiCase(host, "localhost")) {
      return std::nullopt;
    }
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with("/")) return std::nullopt;
  std::string path = PercentDecoded(rest);
  // A NUL cannot stand in a path; such a name is none.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::vector<std::string> LocalPathsOfUriList(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    std::size_t end = list.find_first_of("\r\n");
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = LocalPathOfFileUrl(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::vector<std::string> LocalDroppedPaths(const QMimeData& data) {
  // The list's own bytes: a URL turned into a QString loses every name that
  // is not valid UTF-8 (a Shift-JIS name from a Japanese archive).
  const QByteArray list = data.data(QString::fromLatin1(kUriListFormat));
  return LocalPathsOfUriList(
      std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

DroppedFilesEvent::DroppedFilesEvent(std::vector<std::string> paths)
    : QEvent(Kind()), paths_(std::move(paths)) {}

QEvent::Type DroppedFilesEvent::Kind() {
  static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
  return kind;
}

}  // namespace m2l
