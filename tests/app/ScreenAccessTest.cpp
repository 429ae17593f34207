/*
 * Tests how a machine is judged to have a screen, without opening a window. ParseXDisplay is
 * checked as plain parsing, from an X display name to a socket path or a host and port.
 * ChooseScreenPlatform is checked against a real Unix socket listening in a scratch folder, so its
 * answer must follow from what can be reached and not only from the names given.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/OwnedHandles.h"
#include "platform/gui/ScreenAccess.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

TEST(ScreenAccessTest, DisplayNamesTheXServersSocketOrPort) {
  const struct {
    const char* display;
    // A path means a local server, an empty string one reached over TCP, and nullopt a name that
    // must not parse. A TCP port is 6000 plus the display number, so localhost:10.0 gives 6010;
    // the screen number after the dot is dropped.
    std::optional<std::string> socket;
    std::string host;
    int port;
  } cases[] = {
      {":0", "/tmp/.X11-unix/X0", "", 0},
      {":12.1", "/tmp/.X11-unix/X12", "", 0},
      {"unix:3", "/tmp/.X11-unix/X3", "", 0},
      {"localhost:10.0", "", "localhost", 6010},
      {"[::1]:1", "", "[::1]", 6001},
      {"", std::nullopt, "", 0},
      {"0", std::nullopt, "", 0},
      {":", std::nullopt, "", 0},
      {":x", std::nullopt, "", 0},
  };
  for (const auto& c : cases) {
    const auto address = ParseXDisplay(c.display);
    ASSERT_EQ(address.has_value(), c.socket.has_value()) << c.display;
    if (!address) continue;
    EXPECT_EQ(address->socket_path, *c.socket) << c.display;
    EXPECT_EQ(address->host, c.host) << c.display;
    EXPECT_EQ(address->port, c.port) << c.display;
  }
}

// A socket that accepts connections, standing for a server.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // No accept call is needed: the kernel completes a client's connection while the queue has
    // room.
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_.Get(), 4) != 0) {
      throw std::runtime_error("cannot listen on " + path);
    }
  }

 private:
  FileDescriptor fd_;
};

TEST(ScreenAccessTest, AScreenOnlyWhereADisplayAnswers) {
  test::ScratchDir dir;
  const std::string runtime = dir.Path().string();
  const ListeningSocket compositor(runtime + "/wayland-7");
  const std::string nowhere = ":" + std::to_string(40000 + getpid() % 20000);
  const struct {
    const char* name;
    // In order: X display, Wayland display, runtime folder and chosen Qt platform. A Wayland name
    // is looked up in the runtime folder unless it is a full path.
    ScreenEnvironment environment;
    std::optional<std::string> platform;
  } cases[] = {
      {"nothing named", {"", "", runtime, ""}, std::nullopt},
      {"no X server", {nowhere, "", runtime, ""}, std::nullopt},
      {"no compositor", {"", "wayland-8", runtime, ""}, std::nullopt},
      {"a compositor", {"", "wayland-7", runtime, ""}, "wayland"},
      {"a compositor by its path", {"", runtime + "/wayland-7", "", ""}, "wayland"},
      {"a compositor, no X server", {nowhere, "wayland-7", runtime, ""}, "wayland"},
      {"offscreen chosen", {"", "wayland-7", runtime, "offscreen"}, std::nullopt},
      {"minimal chosen", {"", "wayland-7", runtime, "minimal:x=1"}, std::nullopt},
      {"wayland chosen", {nowhere, "wayland-7", runtime, "wayland"}, "wayland"},
      {"X chosen, no X server", {nowhere, "wayland-7", runtime, "xcb"}, std::nullopt},
      {"a platform with a screen of its own", {"", "", runtime, "vnc"}, "vnc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseScreenPlatform(c.environment), c.platform) << c.name;
  }
}

}  // namespace
}  // namespace m2l
