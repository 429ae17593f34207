#pragma once

#include <optional>
#include <string>

namespace m2l {

// What the environment says about a screen, as Qt would read it.
struct ScreenEnvironment {
  std::string display;          // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string runtime_dir;      // XDG_RUNTIME_DIR
  std::string qpa_platform;     // QT_QPA_PLATFORM, as set (may be a list "a;b")
};

ScreenEnvironment ScreenEnvironmentFromProcess();

// Where an X server named by DISPLAY listens: a local socket (the abstract
// name first, then the file), or a TCP port on a host.
struct XServerAddress {
  std::string socket_path;  // "/tmp/.X11-unix/X<n>" for a local display
  std::string host;         // for a display on another host; empty when local
  int port = 0;             // 6000 + n, with host
};

// DISPLAY parsed as "[host]:number[.screen]" ("unix" or an empty host being
// local); nullopt for anything else.
std::optional<XServerAddress> ParseXDisplay(const std::string& display);

// The path of the Wayland compositor's socket: WAYLAND_DISPLAY itself when
// absolute, else in the runtime folder; empty when there is none.
std::string WaylandSocketPath(const ScreenEnvironment& environment);

// Tries to reach the server (connect only, no protocol): true when something
// accepts the connection. A TCP connection waits at most timeout_ms.
bool XServerReachable(const XServerAddress& address, int timeout_ms = 2000);
bool UnixSocketReachable(const std::string& path);

// The Qt platform to start on when a screen can be opened, or nullopt when
// none can: no display named, only displays nobody answers on, or a platform
// without a screen chosen by QT_QPA_PLATFORM (offscreen, minimal). A
// platform chosen by QT_QPA_PLATFORM is kept when its display answers; an
// unchosen one is the one whose display answers ("xcb" or "wayland"; "" for
// Qt's own choice when both do). Reaching a display costs a connect, not the
// start of Qt.
std::optional<std::string> ChooseScreenPlatform(const ScreenEnvironment& environment);

}  // namespace m2l
