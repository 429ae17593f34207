#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The names in a folder: no temporary file may stay behind.
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }
  static std::string CreateMessage(const std::string& path) {
    return "ファイル " + path + " を作成できません";
  }
  // The message WriteFileReplacing raises, or "" when it succeeds.
  static std::string Outcome(const std::string& path, const std::string& bytes) {
    try {
      WriteFileReplacing(path, bytes);
      return "";
    } catch (const Exception& e) {
      return e.what();
    }
  }

  const test::ScratchDir scratch_;
  const fs::path& folder_ = scratch_.Path();
};

TEST_F(SafeFileTest, NewFileGetsTheModeOfAnOrdinaryCreate) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    const mode_t old = ::umask(mask);
    const std::string path = Path("new" + std::to_string(mask) + ".prc");
    const std::string outcome = Outcome(path, "database");
    ::umask(old);
    ASSERT_EQ(outcome, "");
    EXPECT_EQ(test::ReadFileBytes(path), "database");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask) << "umask " << mask;
  }
  EXPECT_EQ(Names(folder_).size(), 3u);
}

TEST_F(SafeFileTest, ReplacedFileKeepsItsModeAndLosesItsOldBytes) {
  const std::string path = Path("out.prc");
  test::WriteFileBytes(path, std::string(10000, 'o'));
  ::chmod(path.c_str(), 0604);
  ASSERT_EQ(Outcome(path, "short"), "");
  EXPECT_EQ(test::ReadFileBytes(path), "short");
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_EQ(Names(folder_), std::set<std::string>{"out.prc"});

  ASSERT_EQ(Outcome(path, ""), "");
  EXPECT_EQ(test::ReadFileBytes(path), "");
}

TEST_F(SafeFileTest, SymbolicLinkIsWrittenThrough) {
  fs::create_directory(folder_ / "real");
  fs::create_directory(folder_ / "links");
  const std::string real = Path("real/out.prc");
  test::WriteFileBytes(real, "old contents");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("../real/out.prc", folder_ / "links/out.prc");
  fs::create_symlink("out.prc", folder_ / "links/chain.prc");

  ASSERT_EQ(Outcome(Path("links/chain.prc"), "new"), "");
  EXPECT_EQ(test::ReadFileBytes(real), "new");
  EXPECT_EQ(ModeOf(real), 0640u);
  EXPECT_TRUE(fs::is_symlink(folder_ / "links/out.prc"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "links/chain.prc"));
  EXPECT_EQ(Names(folder_ / "real"), std::set<std::string>{"out.prc"});
  EXPECT_EQ(Names(folder_ / "links"), (std::set<std::string>{"chain.prc", "out.prc"}));

  // A link to a file not there yet: a direct write would create it.
  fs::create_symlink("../real/later.prc", folder_ / "links/later.prc");
  ASSERT_EQ(Outcome(Path("links/later.prc"), "made"), "");
  EXPECT_EQ(test::ReadFileBytes(Path("real/later.prc")), "made");
  EXPECT_TRUE(fs::is_symlink(folder_ / "links/later.prc"));

  fs::create_symlink("loop.prc", folder_ / "links/loop.prc");
  EXPECT_EQ(Outcome(Path("links/loop.prc"), "x"), CreateMessage(Path("links/loop.prc")));
}

TEST_F(SafeFileTest, PathsThatCannotBeFilesGiveTheCreateError) {
  fs::create_directory(folder_ / "folder.prc");
  for (const std::string& path : {Path("folder.prc"), Path("missing/out.prc"), Path("")}) {
    EXPECT_EQ(Outcome(path, "x"), CreateMessage(path));
  }
  EXPECT_EQ(Names(folder_), std::set<std::string>{"folder.prc"});
  EXPECT_TRUE(fs::is_empty(folder_ / "folder.prc"));
}

TEST_F(SafeFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string path = Path("out.prc");
  test::WriteFileBytes(path, "old database");
  // The file size limit makes the write stop short and then fail (EFBIG),
  // as a full disk would.
  rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string outcome = Outcome(path, std::string(10000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(outcome, "ストリームへの書き込みエラー");
  EXPECT_EQ(test::ReadFileBytes(path), "old database");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"out.prc"});
}

TEST_F(SafeFileTest, DeviceIsWrittenInPlace) {
  ASSERT_EQ(Outcome("/dev/null", "discarded"), "");
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Permission checks do not hold for root, so as root the body runs in a child
// process that has become "nobody"; its outcome comes back through a pipe.
// Otherwise it runs here.
std::string AsUnprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return "no user nobody";
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result = "could not become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
        ::setuid(nobody->pw_uid) == 0) {
      result = body();
    }
    const ssize_t written = ::write(fds[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

TEST_F(SafeFileTest, FileTheUserMayNotWriteIsRefused) {
  ::chmod(folder_.c_str(), 0777);
  const std::string path = Path("readonly.prc");
  test::WriteFileBytes(path, "kept");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(AsUnprivileged([&] { return Outcome(path, "new"); }), CreateMessage(path));
  EXPECT_EQ(test::ReadFileBytes(path), "kept");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"readonly.prc"});
}

TEST_F(SafeFileTest, WritableFileInClosedFolderIsWrittenInPlace) {
  const std::string path = Path("open.prc");
  test::WriteFileBytes(path, "a longer old database");
  ::chmod(path.c_str(), 0666);
  ::chmod(folder_.c_str(), 0555);
  EXPECT_EQ(AsUnprivileged([&] { return Outcome(path, "new"); }), "");
  EXPECT_EQ(AsUnprivileged([&] { return Outcome(Path("other.prc"), "new"); }),
            CreateMessage(Path("other.prc")));
  ::chmod(folder_.c_str(), 0755);
  EXPECT_EQ(test::ReadFileBytes(path), "new");
  EXPECT_EQ(ModeOf(path), 0666u);
  EXPECT_EQ(Names(folder_), std::set<std::string>{"open.prc"});
}

TEST_F(SafeFileTest, FileOfAnotherUserInStickyFolderIsWrittenInPlace) {
  // The folder lets everyone make files, but only a file's owner may rename
  // over it; the file's own mode allows writing.
  ::chmod(folder_.c_str(), 01777);
  const std::string path = Path("shared.prc");
  test::WriteFileBytes(path, "old");
  ::chmod(path.c_str(), 0666);
  EXPECT_EQ(AsUnprivileged([&] { return Outcome(path, "new"); }), "");
  EXPECT_EQ(test::ReadFileBytes(path), "new");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"shared.prc"});
}

}  // namespace
}  // namespace m2l
