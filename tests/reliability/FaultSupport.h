#pragma once

#include <sys/resource.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {

inline const std::string kRci2prc = M2L_BIN_DIR "/rci2prc";
inline const std::string kMirel2lekto = M2L_BIN_DIR "/mirel2lekto";

// Writes a file (making its folders) and gives it the mode.
void PutFile(const std::filesystem::path& path, std::string_view bytes,
             std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);

// Every file, link or other non-folder entry under root, relative to it and
// sorted; temporary files of an atomic write show as ".name.XXXXXX".
std::vector<std::string> Listing(const std::filesystem::path& root);

// The environment of mirel2lekto run without a screen: no display, Qt's own
// choice of platform, a private runtime folder, fixed dates.
ChildSetup WithoutScreen(const std::filesystem::path& runtime_dir);

// A private runtime folder (mode 0700) for a child, owned by the user the
// child runs as.
std::filesystem::path MakeRuntimeDir(const std::filesystem::path& path, bool unprivileged);

// The system's messages, as the window's boxes show them.
std::string OpenError(const std::string& path);    // ファイル %s は開けません
std::string CreateError(const std::string& path);  // ファイル %s を作成できません
std::string WriteError();                          // ストリームへの書き込みエラー
// The same as lines on standard error say them in the C locale.
std::string TerminalOpenError(const std::string& path);    // cannot open file %s
std::string TerminalCreateError(const std::string& path);  // cannot create file %s
std::string TerminalWriteError();                          // write error

// ---- Faults while the output is written ----------------------------------

enum class OutputFault {
  kMissingFolder,   // the output folder does not exist
  kClosedFolder,    // the folder may not be written; the target does not exist yet
  kReadOnlyOutput,  // an old output the user may not write, in a writable folder
  kFileSizeLimit,   // writes fail with EFBIG after a short write, as on a full disk
  // The folder may not be written but the old output may, so no temporary
  // file can be made; and the disk is full. The output is refused before
  // anything is written.
  kClosedFolderFullDisk,
};

// Below the database's size, so that the write stops in its middle.
inline constexpr rlim_t kFileSizeLimit = 8192;

struct OutputFaultCase {
  const char* name;
  OutputFault fault;
  std::optional<std::size_t> old_size;  // an old output of this many bytes is there
};

inline void PrintTo(const OutputFaultCase& c, std::ostream* os) { *os << c.name; }

// The cases, each program's tests taking those its route can meet.
inline constexpr OutputFaultCase kMissingFolderCase{"MissingFolder", OutputFault::kMissingFolder,
                                                    std::nullopt};
inline constexpr OutputFaultCase kClosedFolderCase{"ClosedFolder", OutputFault::kClosedFolder,
                                                   std::nullopt};
inline constexpr OutputFaultCase kReadOnlyOutputCase{"ReadOnlyOldOutput",
                                                     OutputFault::kReadOnlyOutput, 3000};
inline constexpr OutputFaultCase kFullDiskCases[] = {
    {"FullDiskNoOldOutput", OutputFault::kFileSizeLimit, std::nullopt},
    {"FullDiskOldOutputBelowLimit", OutputFault::kFileSizeLimit, kFileSizeLimit / 4},
    {"FullDiskOldOutputAboveLimit", OutputFault::kFileSizeLimit, 3 * kFileSizeLimit},
};
inline constexpr OutputFaultCase kClosedFolderFullDiskCase{
    "ClosedFolderFullDisk", OutputFault::kClosedFolderFullDisk, 3 * kFileSizeLimit};

// One output fault made in a scratch folder: a recipe a.rci, its output a.prc
// in the output folder, and the old output if the case has one.
class OutputFaultScene {
 public:
  // recipe_inside: the recipe lies in the output folder, as for the window
  // program's command line, which writes beside the recipe.
  OutputFaultScene(const OutputFaultCase& c, bool recipe_inside);
  ~OutputFaultScene();
  OutputFaultScene(const OutputFaultScene&) = delete;
  OutputFaultScene& operator=(const OutputFaultScene&) = delete;

  // The child's conditions: unprivileged for the permission faults, the
  // file-size limit for the full disks.
  ChildSetup Conditions(ChildSetup setup = {}) const;
  // The system's message for the fault, as a box shows it and as a line on
  // standard error says it.
  std::string Message() const;
  std::string TerminalMessage() const;
  // The reason beside it on standard error.
  std::string Reason() const;
  // The old output byte for byte (or still no output), and no other file in
  // the output folder: no temporary file, no partial output.
  void ExpectNothingLost() const;
  // The old output (if any) is still there byte for byte.
  bool OldOutputKept() const;

  const std::filesystem::path& Scratch() const { return scratch_.Path(); }
  std::string OutDir() const { return out_dir_.string(); }
  const std::string& Recipe() const { return recipe_; }
  const std::string& Output() const { return output_; }

 private:
  bool FullDisk() const;

  OutputFaultCase case_;
  ScratchDir scratch_;
  std::filesystem::path out_dir_;
  std::string recipe_;
  std::string output_;
  std::optional<std::string> old_bytes_;
  bool recipe_inside_;
};

}  // namespace m2l::test
