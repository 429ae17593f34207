#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Rci2prcLines.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/TestEpoch.h"

namespace m2l::test {

inline const std::string kRci2prc = M2L_BIN_DIR "/rci2prc";

// rci2prc run as a process in a scratch folder of its own, with the dates
// fixed at kTestEpoch; paths are relative to that folder.
class Rci2prcFixture : public ::testing::Test {
 protected:
  std::filesystem::path Abs(const std::string& rel) const { return scratch_.Path() / rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(Abs(rel).parent_path());
    scratch_.Write(rel, bytes);
  }
  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Abs(rel)); }
  std::string Read(const std::string& rel) const { return ReadFileBytes(Abs(rel).string()); }
  bool Exists(const std::string& rel) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Abs(rel)));
  }

  ProgramRun Options(std::vector<std::string> args) const {
    ProgramRun options;
    args.insert(args.begin(), kRci2prc);
    options.args = std::move(args);
    options.setup.cwd = scratch_.Path().string();
    options.setup.env.push_back(kTestEpochSetting);
    return options;
  }
  ChildResult Run(std::vector<std::string> args) const {
    return RunChild(Options(std::move(args)));
  }

  ScratchDir scratch_;
};

// A command line that is a usage error: the message that begins its line.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

inline void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

}  // namespace m2l::test
