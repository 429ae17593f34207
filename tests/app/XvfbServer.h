#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace m2l::test {

// A virtual X server (Xvfb) on a display of its own for one test, ended
// with the object.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False when Xvfb is missing or its socket did not answer.
  bool Up() const { return up_; }
  // ":N".
  std::string Display() const { return ":" + std::to_string(display_); }

 private:
  int display_ = 0;
  pid_t server_ = -1;
  bool up_ = false;
};

// A program started in the background on the server's display, without
// Qt's offscreen platform; ended (SIGTERM) and waited for with the object.
class ScreenProgram {
 public:
  ScreenProgram(const XvfbServer& server, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});
  ~ScreenProgram();
  ScreenProgram(const ScreenProgram&) = delete;
  ScreenProgram& operator=(const ScreenProgram&) = delete;

  // Waits until the program ends by itself, for at most seconds; its exit
  // status, or -1 when it did not end.
  int Wait(int seconds);

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace m2l::test
