/*
 * Tests reading a whole file into memory under a size limit, and the owners of file descriptors
 * and folder listings. Real files in a scratch folder serve for both. The handle test depends on
 * its order, as errno and descriptor numbers are shared by the whole process and a later call can
 * change either.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/FileRead.h"
#include "platform/OwnedHandles.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

struct ReadCase {
  const char* name;
  std::string path;  // inside the scratch folder
  std::size_t limit;
  FileReadStatus status;
  std::string bytes;
  std::string reason;
};

// The scratch folder holds "ten" (10 bytes), "empty", the folder "sub" and
// the FIFO "fifo", which must be refused without waiting for a writer.
TEST(FileReadTest, ReadsRegularFilesUpToTheLimit) {
  const test::ScratchDir scratch;
  scratch.Write("ten", "0123456789");
  scratch.Write("empty", "");
  std::filesystem::create_directory(scratch.Path() / "sub");
  ASSERT_EQ(::mkfifo((scratch.Path() / "fifo").c_str(), 0600), 0);
  const std::size_t kNone = std::string::npos;
  // A file of exactly the limit is read, so the empty file passes with limit 0. Beyond the limit
  // the status is kTooLarge and `bytes` holds the first `limit` bytes, 9 of the 10 here. A path
  // that goes through a file counts as missing, just like an absent name.
  const ReadCase cases[] = {
      {"whole file", "ten", kNone, FileReadStatus::kRead, "0123456789", ""},
      {"exactly the limit", "ten", 10, FileReadStatus::kRead, "0123456789", ""},
      {"one beyond the limit", "ten", 9, FileReadStatus::kTooLarge, "012345678", ""},
      {"empty file", "empty", 0, FileReadStatus::kRead, "", ""},
      {"missing", "nothing", kNone, FileReadStatus::kMissing, "", "No such file or directory"},
      {"file as folder", "ten/x", kNone, FileReadStatus::kMissing, "", "Not a directory"},
      {"folder", "sub", kNone, FileReadStatus::kFailed, "", "not a regular file"},
      {"fifo", "fifo", kNone, FileReadStatus::kFailed, "", "not a regular file"},
  };
  for (const ReadCase& c : cases) {
    const FileRead read = ReadFileToMemory((scratch.Path() / c.path).string(), c.limit);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
    EXPECT_EQ(read.reason, c.reason) << c.name;
  }
}

TEST(OwnedHandlesTest, CloseWhenTheyGoAndKeepErrno) {
  const test::ScratchDir scratch;
  const std::string path = scratch.Write("f", "x");
  int raw = -1;
  {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    raw = fd.Get();
    ASSERT_GE(raw, 0);
    // Set just before the scope ends, so that the destructor's close runs with a known errno that
    // it must leave alone.
    errno = EACCES;
  }
  EXPECT_EQ(errno, EACCES);
  // This comes after the errno check, as fcntl on a closed descriptor sets errno, and before the
  // next open, which could reuse the number.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "descriptor left open";

  FileDescriptor moved(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  FileDescriptor target(std::move(moved));
  // The move must empty the source, or two owners would close the same descriptor.
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_TRUE(target.Close());
  EXPECT_FALSE(target.IsOpen());

  FolderHandle folder(scratch.Path().string());
  ASSERT_TRUE(folder.IsOpen());
  int entries = 0;
  while (folder.Next() != nullptr) ++entries;
  // Next returns null both at the end and on an error, so errno tells them apart. The failed fcntl
  // above left it set, so 0 shows that the listing cleared it.
  EXPECT_EQ(errno, 0) << "the end of a listing is no error";
  EXPECT_EQ(entries, 3);  // ".", ".." and "f"
  EXPECT_FALSE(FolderHandle((scratch.Path() / "f").string()).IsOpen());
}

}  // namespace
}  // namespace m2l
