// The two ZIP writers: stored archives laid out by StoredZip are the bytes
// libzip writes for the same entries, in any time zone, and both report a
// write that fails with the system's reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EpubTestSupport.h"
#include "epub/LibzipArchive.h"
#include "epub/StoredZip.h"
#include "epub/ZipDosTime.h"
#include "epub/ZipFormat.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

constexpr std::time_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC

// The entries are added with false, the setting under which libzip's output is to equal the stored
// layout byte for byte.
std::string LibzipBytes(const std::vector<StoredZipEntry>& entries, DosTime time) {
  LibzipArchive archive("ZIP", time);
  for (const StoredZipEntry& entry : entries) archive.Add(entry.name, entry.bytes, false);
  return archive.Finish();
}

// The same path serves each round, so O_TRUNC is needed: without it a short archive written after
// a longer one would keep the old tail.
std::string WrittenBytes(const ScratchDir& scratch, const std::vector<StoredZipEntry>& entries,
                         DosTime time) {
  const std::string path = scratch / "stored.zip";
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  EXPECT_GE(fd.Get(), 0);
  WriteStoredZip(fd.Get(), entries, time);
  return ReadFileBytes(path);
}

TEST(StoredZipTest, IsTheArchiveLibzipWritesInAnyTimeZone) {
  const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\xFF\xD9", 14);
  const std::string text(5000, 'x');
  const struct {
    const char* name;
    std::vector<StoredZipEntry> entries;
  } cases[] = {
      {"one empty file", {{"empty", ""}}},
      {"an EPUB's shape",
       {{"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", text},
        {"EPUB/images/r0001-dish.jpg", jpeg}}},
      {"names that are not ASCII", {{"レシピ/肉じゃが.json", "{}"}, {"a.txt", "a"}}},
  };
  // The times sit at the edges of the DOS format, which counts years from 1980 to 2107 in steps of
  // two seconds: 0 lies before its first year, kEpoch is an even second and the next one odd, and
  // the last is the final second of 2107.
  const std::time_t times[] = {0, kEpoch, kEpoch + 1, 4354819199 /* 2107-12-31 23:59:59 */};
  ScratchDir scratch;
  // libzip converts a time_t by the local zone, so a writer that leaned on it would differ here.
  // St John's adds an offset that is not a whole number of hours.
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/St_Johns"}) {
    const ScopedTimeZone in_zone(zone);
    for (const auto& c : cases) {
      for (std::time_t t : times) {
        SCOPED_TRACE(std::string(zone) + ", " + c.name + ", " + std::to_string(t));
        const DosTime time = ToDosTime(t);
        const std::string stored = StoredZipBytes(c.entries, time);
        EXPECT_EQ(stored, LibzipBytes(c.entries, time));
        EXPECT_EQ(WrittenBytes(scratch, c.entries, time), stored);
        const std::vector<ZipEntry> read = ReadZip(stored);
        // ASSERT, because the loop below indexes c.entries by the count that was read.
        ASSERT_EQ(read.size(), c.entries.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
          EXPECT_EQ(read[i].name, c.entries[i].name);
          EXPECT_EQ(read[i].data, c.entries[i].bytes);
        }
      }
    }
  }
}

// As many entries as fit without ZIP64 are more pieces than one write
// takes (IOV_MAX): the file still gets the archive's bytes. One more entry
// is refused.
TEST(StoredZipTest, TheMostEntriesWithoutZip64AreWrittenWholeAndOneMoreIsRefused) {
  std::vector<std::string> names;
  // The loop includes kMostEntries itself and so makes one name more than fits.
  for (std::size_t i = 0; i <= zip::kMostEntries; ++i) names.push_back(std::to_string(i));
  std::vector<StoredZipEntry> entries;
  // Each entry's data is its own name, so entry "12" holds "12" and a piece written out of order
  // or twice changes the bytes.
  for (const std::string& name : names) entries.push_back({name, name});
  // The surplus entry is set aside while the full archive is checked, then put back, so the
  // refusal comes from the count alone.
  const StoredZipEntry one_more = entries.back();
  entries.pop_back();
  const DosTime time = ToDosTime(kEpoch);
  const std::string bytes = StoredZipBytes(entries, time);
  EXPECT_EQ(ReadZip(bytes).size(), zip::kMostEntries);
  ScratchDir scratch;
  EXPECT_EQ(WrittenBytes(scratch, entries, time), bytes);
  entries.push_back(one_more);
  EXPECT_THROW(StoredZipBytes(entries, time), Exception);
}

// A full disk, and a descriptor that takes no writes: each writer raises a
// write error with the system's reason.
TEST(ZipWritersTest, AFailingWriteIsAWriteErrorWithTheSystemsReason) {
  const std::string bytes(100000, 'x');
  const std::vector<StoredZipEntry> entries = {{"mimetype", "application/epub+zip"},
                                               {"big", bytes}};
  const struct {
    const char* name;
    std::function<void(int)> write;
  } writers[] = {
      {"stored", [&](int fd) { WriteStoredZip(fd, entries, ToDosTime(kEpoch)); }},
      {"libzip",
       [&](int fd) {
         // Given a descriptor, the archive writes to it and is ended with Close, where LibzipBytes
         // collects the bytes from Finish. The error may come from any of these calls, as the
         // whole function runs inside the try.
         LibzipArchive archive("ZIP", ToDosTime(kEpoch), fd);
         archive.Add("mimetype", "application/epub+zip", false);
         archive.Add("big", bytes, true);
         archive.Close();
       }},
  };
  ScratchDir scratch;
  const std::string read_only = scratch.Write("read-only", "");
  // On Linux /dev/full opens normally and fails each write with ENOSPC. A descriptor opened
  // read-only refuses writes with EBADF whatever the file's permissions, so this also holds when
  // the tests run as root.
  const struct {
    const char* path;
    int flags;
    int error;
  } targets[] = {
      {"/dev/full", O_WRONLY, ENOSPC},
      {read_only.c_str(), O_RDONLY, EBADF},
  };
  for (const auto& writer : writers) {
    for (const auto& target : targets) {
      SCOPED_TRACE(std::string(writer.name) + " to " + target.path);
      // Each pair of writer and target gets a newly opened descriptor, so no failure carries over
      // to the next.
      FileDescriptor fd(::open(target.path, target.flags | O_CLOEXEC));
      ASSERT_GE(fd.Get(), 0);
      try {
        writer.write(fd.Get());
        // Reached only if nothing was thrown. An exception of another type is not caught here, and
        // GoogleTest reports it as a failure.
        ADD_FAILURE() << "written";
      } catch (const EWriteError& error) {
        EXPECT_EQ(error.Reason(), std::strerror(target.error));
      }
    }
  }
}

}  // namespace
}  // namespace m2l::test
