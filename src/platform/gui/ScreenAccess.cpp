/*
 * Finds out whether a display server answers before Qt is started, and which Qt platform suits it.
 * The process environment is copied into a ScreenEnvironment, and ChooseScreenPlatform turns its
 * display names into socket paths or a host and port, then probes them with a bare connect that is
 * closed again at once. A platform named in the environment decides which probe runs, if any; with
 * none named, both X and Wayland are tried. No state is kept between calls, so each answer holds
 * only for the moment of the probe.
 */
#include "platform/gui/ScreenAccess.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/OwnedHandles.h"

namespace m2l {
namespace {

constexpr int kXTcpPortBase = 6000;
constexpr char kXSocketFolder[] = "/tmp/.X11-unix/X";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool ConnectUnix(const std::string& name, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte, which the cleared address already holds, so the name
  // is copied in behind it. The size check keeps at least one byte of sun_path free after the
  // name.
  const std::size_t offset = abstract ? 1 : 0;
  if (name.empty() || name.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, name.data(), name.size());
  const FileDescriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.Get() < 0) return false;
  // The length ends exactly at the name: in an abstract address every counted byte belongs to the
  // name, so passing the whole structure would look for a different socket.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
  return ::connect(s.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool ConnectTcp(std::string host, int port, int timeout_ms) {
  // An IPv6 address is written in brackets in a display name.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool reached = false;
  for (addrinfo* a = found; a && !reached; a = a->ai_next) {
    // Non-blocking, so that connect returns at once and the poll below sets how long an address
    // may take.
    const FileDescriptor s(
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.Get() < 0) continue;
    if (::connect(s.Get(), a->ai_addr, a->ai_addrlen) == 0) {
      reached = true;
    } else if (errno == EINPROGRESS) {
      pollfd writable{s.Get(), POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // A refused connection makes the socket writable too; only a zero SO_ERROR tells that it was
      // accepted.
      reached = ::poll(&writable, 1, timeout_ms) == 1 &&
                ::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  ::freeaddrinfo(found);
  return reached;
}

// The first platform of a QT_QPA_PLATFORM list, without its options
// ("xcb:option=1;wayland" gives "xcb").
std::string FirstPlatform(const std::string& list) {
  std::string first = list.substr(0, list.find(';'));
  return first.substr(0, first.find(':'));
}

}  // namespace

ScreenEnvironment ScreenEnvironmentFromProcess() {
  return {Environment("DISPLAY"), Environment("WAYLAND_DISPLAY"), Environment("XDG_RUNTIME_DIR"),
          Environment("QT_QPA_PLATFORM")};
}

std::optional<XServerAddress> ParseXDisplay(const std::string& display) {
  // The last colon separates host and number, as an IPv6 host has colons of its own: "[::1]:10.0"
  // gives host "[::1]", number "10" and port 6010.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  // At most five digits, so atoi cannot overflow.
  if (number.empty() || number.size() > 5 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int n = std::atoi(number.c_str());
  XServerAddress address;
  if (host.empty() || host == "unix") {
    address.socket_path = kXSocketFolder + number;
  } else {
    address.host = host;
    address.port = kXTcpPortBase + n;
  }
  return address;
}

std::string WaylandSocketPath(const ScreenEnvironment& environment) {
  // Qt, like libwayland, takes "wayland-0" when WAYLAND_DISPLAY is unset but
  // only when it was told to use Wayland; a screen is looked for only where
  // the environment names one.
  const std::string& name = environment.wayland_display;
  if (name.empty()) return "";
  if (name.front() == '/') return name;
  if (environment.runtime_dir.empty()) return "";
  return environment.runtime_dir + "/" + name;
}

bool UnixSocketReachable(const std::string& path) { return ConnectUnix(path, false); }

bool XServerReachable(const XServerAddress& address, int timeout_ms) {
  if (!address.host.empty()) return ConnectTcp(address.host, address.port, timeout_ms);
  return ConnectUnix(address.socket_path, true) || ConnectUnix(address.socket_path, false);
}

std::optional<std::string> ChooseScreenPlatform(const ScreenEnvironment& environment) {
  auto x_reachable = [&] {
    const auto address = ParseXDisplay(environment.display);
    return address && XServerReachable(*address);
  };
  auto wayland_reachable = [&] {
    const std::string path = WaylandSocketPath(environment);
    return !path.empty() && UnixSocketReachable(path);
  };

  const std::string chosen = FirstPlatform(environment.qpa_platform);
  if (chosen == "offscreen" || chosen == "minimal") return std::nullopt;
  if (chosen == "xcb") {
    // The whole setting is returned, not just its first entry, so options and further platforms in
    // the list are kept.
    if (x_reachable()) return environment.qpa_platform;
    return std::nullopt;
  }
  if (chosen.starts_with("wayland")) {
    if (wayland_reachable()) return environment.qpa_platform;
    return std::nullopt;
  }
  // Another platform of its own (eglfs, linuxfb, vnc): it brings its screen.
  if (!chosen.empty()) return environment.qpa_platform;

  const bool x = x_reachable();
  const bool wayland = wayland_reachable();
  // The empty string is a success that leaves the choice to Qt; callers must tell it apart from
  // nullopt, which means no screen.
  if (x && wayland) return std::string();
  if (x) return std::string("xcb");
  if (wayland) return std::string("wayland");
  return std::nullopt;
}

}  // namespace m2l
