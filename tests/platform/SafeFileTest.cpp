#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
 protected:
  // Open to the unprivileged writer of the permission cases.
  SafeFileTest() { ::chmod(folder_.c_str(), 0755); }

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
  static std::string CreateMessage(const std::string& path, const std::string& reason) {
    return CreateMessage(path) + " (" + reason + ")";
  }
  // The message WriteFileReplacing raises with its reason in parentheses, or
  // "" when it succeeds.
  static std::string Outcome(const std::string& path, const std::string& bytes,
                             const ProtectedFiles* keep = nullptr) {
    try {
      WriteFileReplacing(path, bytes, keep);
      return "";
    } catch (const Exception& e) {
      return e.Reason().empty() ? e.what() : std::string(e.what()) + " (" + e.Reason() + ")";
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

// A replaced file keeps its permission bits; setuid, setgid and sticky
// never pass to the new file.
TEST_F(SafeFileTest, ReplacedFileKeepsItsPermissionBitsOnly) {
  struct ModeCase {
    mode_t old_mode;
    mode_t new_mode;
  };
  const ModeCase kCases[] = {
      {0604, 0604},  {0640, 0640},  {0777, 0777},  {04755, 0755},
      {02775, 0775}, {01666, 0666}, {07777, 0777},
  };
  for (const ModeCase& c : kCases) {
    const std::string path = Path("out" + std::to_string(c.old_mode) + ".prc");
    test::WriteFileBytes(path, std::string(10000, 'o'));
    ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    ASSERT_EQ(Outcome(path, "short"), "");
    EXPECT_EQ(test::ReadFileBytes(path), "short");
    EXPECT_EQ(ModeOf(path), c.new_mode) << std::oct << c.old_mode;
  }
  EXPECT_EQ(Names(folder_).size(), std::size(kCases)) << "a temporary file was left";
  ASSERT_EQ(Outcome(Path("out0604.prc"), ""), "");
  EXPECT_EQ(test::ReadFileBytes(Path("out0604.prc")), "");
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
  EXPECT_EQ(Outcome(Path("links/loop.prc"), "x"),
            CreateMessage(Path("links/loop.prc"), "Too many levels of symbolic links"));
}

// What ResolveOutputTarget reports is where the write lands; the batch's
// plan takes the same answers.
TEST_F(SafeFileTest, ResolverNamesTheFileTheWriteReaches) {
  fs::create_directory(folder_ / "sub");
  test::WriteFileBytes(Path("file.prc"), "x");
  fs::create_symlink("file.prc", folder_ / "one.prc");
  fs::create_symlink("one.prc", folder_ / "two.prc");
  fs::create_symlink("gone.prc", folder_ / "dangling.prc");
  fs::create_symlink("sub/../dangling.prc", folder_ / "to-dangling.prc");
  fs::create_symlink(Path("sub"), folder_ / "folder.prc");
  fs::create_symlink("missing/x.prc", folder_ / "into-missing.prc");
  fs::create_symlink("file.prc/x.prc", folder_ / "into-file.prc");
  struct ResolveCase {
    std::string name;
    std::string path;
    bool exists;
    std::string refusal;
  };
  const ResolveCase kCases[] = {
      {"file.prc", Path("file.prc"), true, ""},
      {"new.prc", Path("new.prc"), false, ""},
      {"one.prc", Path("file.prc"), true, ""},
      {"two.prc", Path("file.prc"), true, ""},
      {"dangling.prc", Path("gone.prc"), false, ""},
      {"to-dangling.prc", Path("sub/../gone.prc"), false, ""},
      {"folder.prc", Path("sub"), true, "Is a directory"},
      {"file.prc/x.prc", Path("file.prc/x.prc"), false, "Not a directory"},
      // Through a link into a folder that is not there, or is a file.
      {"into-missing.prc", Path("missing/x.prc"), false,
       "the link leads into a folder that does not exist"},
      {"into-file.prc", Path("file.prc/x.prc"), false,
       "the link leads into a folder that does not exist"},
  };
  for (const ResolveCase& c : kCases) {
    const OutputTarget target = ResolveOutputTarget(Path(c.name));
    EXPECT_EQ(target.path, c.path) << c.name;
    EXPECT_EQ(target.exists, c.exists) << c.name;
    EXPECT_EQ(target.refusal, c.refusal) << c.name;
  }
}

TEST_F(SafeFileTest, PathsThatCannotBeFilesGiveTheCreateError) {
  fs::create_directory(folder_ / "folder.prc");
  struct PathCase {
    std::string path;
    std::string reason;
  };
  const PathCase kCases[] = {
      {Path("folder.prc"), "Is a directory"},
      {Path("missing/out.prc"), "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const PathCase& c : kCases) {
    EXPECT_EQ(Outcome(c.path, "x"), CreateMessage(c.path, c.reason));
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

  EXPECT_EQ(outcome, "ストリームへの書き込みエラー (File too large)");
  EXPECT_EQ(test::ReadFileBytes(path), "old database");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"out.prc"});
}

// A target that is not there gets the complete file under its own name: a
// write that fails leaves no name at all, and a target that another writer
// makes meanwhile is replaced whole, as any target is.
TEST_F(SafeFileTest, NewTargetIsNamedOnlyWhenCompleteAndOneMadeMeanwhileIsReplaced) {
  const std::string path = Path("new.prc");
  EXPECT_THROW(WriteFileReplacing(path,
                                  [](int fd) {
                                    ASSERT_EQ(::write(fd, "half", 4), 4);
                                    throw EWriteError("No space left on device");
                                  }),
               EWriteError);
  EXPECT_TRUE(Names(folder_).empty());

  WriteFileReplacing(path, [&path](int fd) {
    ASSERT_EQ(::write(fd, "whole", 5), 5);
    test::WriteFileBytes(path, "made meanwhile");
  });
  EXPECT_EQ(test::ReadFileBytes(path), "whole");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"new.prc"});
}

// The conditions of the writer's child: as the unprivileged user when asked
// and the tests run as root (permission checks do not hold for root).
test::ChildSetup WriterSetup(bool unprivileged) {
  test::ChildSetup setup;
  setup.unprivileged = unprivileged;
  setup.time_limit_seconds = 10;
  return setup;
}

// The body runs in a child process under WriterSetup; its outcome is what
// the child wrote to standard output. A child that does not end within the
// time limit is killed and gives "blocked".
std::string InChild(const std::function<std::string()>& body, bool unprivileged) {
  const test::ChildResult run = test::RunChild(WriterSetup(unprivileged), body);
  if (run.timed_out) return "blocked";
  if (run.term_signal != 0) return "killed";
  if (run.exit_status != 0)
    return "exit status " + std::to_string(run.exit_status) + ": " + run.err;
  return run.out;
}

std::string AsUnprivileged(const std::function<std::string()>& body) {
  return InChild(body, /*unprivileged=*/true);
}

// Why AsUnprivileged cannot run here, or ""; a test that needs it skips.
std::string WhyNoUnprivilegedWriter() {
  return test::WhyChildCannotRun(WriterSetup(/*unprivileged=*/true));
}

// A FIFO, a device or a socket at the output name, also behind a link, is
// refused without being opened: a FIFO with no reader would block the
// writer for ever, a link to a disk would overwrite the disk.
TEST_F(SafeFileTest, TargetThatIsNoRegularFileIsRefusedWithoutOpeningIt) {
  ASSERT_EQ(::mkfifo(Path("fifo.prc").c_str(), 0666), 0);
  fs::create_symlink("fifo.prc", folder_ / "to-fifo.prc");
  fs::create_symlink("/dev/null", folder_ / "to-null.prc");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket.prc");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(sock);

  for (const std::string name : {"fifo.prc", "to-fifo.prc", "to-null.prc", "socket.prc"}) {
    const std::string path = Path(name);
    EXPECT_EQ(InChild([&] { return Outcome(path, "x"); }, /*unprivileged=*/false),
              CreateMessage(path, "not a regular file"))
        << name;
  }
  EXPECT_EQ(InChild([] { return Outcome("/dev/null", "x"); }, /*unprivileged=*/false),
            CreateMessage("/dev/null", "not a regular file"));
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo.prc"));
  EXPECT_TRUE(fs::is_socket(folder_ / "socket.prc"));
  EXPECT_EQ(Names(folder_),
            (std::set<std::string>{"fifo.prc", "socket.prc", "to-fifo.prc", "to-null.prc"}));
}

// An output that is one of the files to keep, under any name (a link, a hard
// link), or that would appear where a kept name leads, is refused; another
// file is replaced as usual.
TEST_F(SafeFileTest, FileToKeepIsNeverReplaced) {
  const std::string input = Path("b.rci");
  test::WriteFileBytes(input, "recipe");
  fs::create_symlink("b.rci", folder_ / "a.prc");
  ASSERT_EQ(::link(input.c_str(), Path("hard.prc").c_str()), 0);
  test::WriteFileBytes(Path("other.prc"), "old");
  struct stat info {};
  ASSERT_EQ(::stat(input.c_str(), &info), 0);
  // An input not there yet, named through another spelling of the folder.
  fs::create_symlink("later.rci", folder_ / "to-later.prc");
  fs::create_directory(folder_ / "sub");
  const ProtectedFiles keep(
      {FileId::Of(info)}, {TargetKey(Path("sub/../later.rci")), TargetKey(Path("gone.prc/x.rci"))});

  for (const std::string name :
       {"a.prc", "hard.prc", "b.rci", "to-later.prc", "later.rci", "gone.prc"}) {
    EXPECT_EQ(Outcome(Path(name), "database", &keep),
              CreateMessage(Path(name), "the output would replace an input"))
        << name;
  }
  EXPECT_EQ(test::ReadFileBytes(input), "recipe");
  EXPECT_EQ(Outcome(Path("other.prc"), "database", &keep), "");
  EXPECT_EQ(test::ReadFileBytes(Path("other.prc")), "database");
  EXPECT_EQ(Names(folder_), (std::set<std::string>{"a.prc", "b.rci", "hard.prc", "other.prc", "sub",
                                                   "to-later.prc"}));
}

// The kernel's rule for links under fs.protected_symlinks=1, kept whatever
// the machine's setting: in a sticky folder that everyone may write, a link
// is followed only when it belongs to the process's user or to the folder's
// owner. The folder belongs to the user running the tests; the writer runs
// as "nobody".
TEST_F(SafeFileTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  if (const std::string why = WhyNoUnprivilegedWriter(); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t kOther = nobody->pw_uid + 1;  // neither the folder's owner nor the writer
  struct LinkCase {
    const char* name;
    mode_t folder_mode;
    uid_t link_owner;
    bool followed;
  };
  const LinkCase kCases[] = {
      {"StickySharedOthersLink", 01777, kOther, false},
      {"StickySharedOwnLink", 01777, nobody->pw_uid, true},
      {"StickySharedFolderOwnersLink", 01777, ::geteuid(), true},
      {"SharedNotSticky", 0777, kOther, true},
      {"StickyNotShared", 01775, kOther, true},
  };
  for (const LinkCase& c : kCases) {
    const fs::path shared = folder_ / c.name;
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    // The victim: a file of the writer's, elsewhere, that the link leads to.
    const fs::path victim_folder = folder_ / (std::string(c.name) + "-victim");
    fs::create_directory(victim_folder);
    ASSERT_EQ(::chown(victim_folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string victim = (victim_folder / "private").string();
    test::WriteFileBytes(victim, "private");
    ASSERT_EQ(::chown(victim.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string link = (shared / "x.prc").string();
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);

    EXPECT_EQ(AsUnprivileged([&] { return Outcome(link, "database"); }),
              c.followed ? ""
                         : CreateMessage(link,
                                         "refusing to follow another user's link in a shared "
                                         "folder"))
        << c.name;
    EXPECT_EQ(test::ReadFileBytes(victim), c.followed ? "database" : "private") << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(Names(shared), std::set<std::string>{"x.prc"}) << c.name;
  }
}

TEST_F(SafeFileTest, FileTheUserMayNotWriteIsRefused) {
  if (const std::string why = WhyNoUnprivilegedWriter(); !why.empty()) GTEST_SKIP() << why;
  ::chmod(folder_.c_str(), 0777);
  const std::string path = Path("readonly.prc");
  test::WriteFileBytes(path, "kept");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(AsUnprivileged([&] { return Outcome(path, "new"); }),
            CreateMessage(path, "Permission denied"));
  EXPECT_EQ(test::ReadFileBytes(path), "kept");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"readonly.prc"});
}

// Where no temporary file can be made, or the rename is not allowed, the
// target is refused rather than written in place: a failure or a kill in
// the middle of an in-place write would leave it half written.
TEST_F(SafeFileTest, TargetThatCannotBeReplacedWholeIsRefusedAndKept) {
  if (const std::string why = WhyNoUnprivilegedWriter(); !why.empty()) GTEST_SKIP() << why;
  struct FolderCase {
    const char* name;
    mode_t folder_mode;
    const char* reason;
  };
  // A closed folder gives no temporary file; a sticky one lets only a file's
  // owner rename over it. The file itself may be written by anyone.
  const FolderCase kCases[] = {
      {"closed", 0555, "Permission denied"},
      {"sticky", 01777, "Operation not permitted"},
  };
  for (const FolderCase& c : kCases) {
    // The sticky folder refuses the rename only to another user than the
    // file's owner: without root the writer is the owner.
    if (c.folder_mode == 01777 && ::geteuid() != 0) continue;
    const fs::path folder = folder_ / c.name;
    fs::create_directory(folder);
    const std::string path = (folder / "open.prc").string();
    test::WriteFileBytes(path, "a longer old database");
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), c.folder_mode);
    EXPECT_EQ(AsUnprivileged([&] { return Outcome(path, "new"); }), CreateMessage(path, c.reason))
        << c.name;
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(test::ReadFileBytes(path), "a longer old database") << c.name;
    EXPECT_EQ(Names(folder), std::set<std::string>{"open.prc"}) << c.name;
  }
}

// A writer killed while the bytes go out leaves no file behind: the
// temporary file has no name until it is complete. The kill comes from the
// kernel itself, at a set point: SIGXFSZ, whose default action ends the
// process, when the write passes the file-size limit.
TEST_F(SafeFileTest, WriterKilledWhileWritingLeavesNothingBehind) {
  const std::string path = Path("out.prc");
  test::WriteFileBytes(path, "old database");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit no_core{0, 0};
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_CORE, &no_core) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      try {
        WriteFileReplacing(path, std::string(10000, 'n'));
      } catch (...) {
      }
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(test::ReadFileBytes(path), "old database");
  EXPECT_EQ(Names(folder_), std::set<std::string>{"out.prc"});
}

}  // namespace
}  // namespace m2l
