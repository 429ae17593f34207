// Whole recipe files, as they come from the disk. A load that fails says
// why: a damaged file always has a detail, and the result and the reason
// agree. The file route, which reads block 2 as its parse reaches it and
// skips what follows a picture's end, loads every input as the stream route
// does, which reads the declared bytes first: the same result, detail,
// pictures and identity.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "recipe/RciClass.h"

namespace {

// The input as a file of its own in memory, loaded by its path.
bool LoadAsFile(const std::string& bytes, m2l::TRecipeManagement& recipe,
                m2l::LoadFailure& reason) {
  const int fd = ::memfd_create("recipe", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    __builtin_trap();
  const bool loaded = recipe.LoadFromFile("/proc/self/fd/" + std::to_string(fd), &reason);
  ::close(fd);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  m2l::TRecipeManagement recipe;
  m2l::LoadFailure reason;
  const bool loaded = recipe.LoadFromStream(in, &reason);
  if (loaded != (reason.kind == m2l::LoadFailureKind::kNone)) __builtin_trap();
  if (reason.Damaged() == reason.detail.empty()) __builtin_trap();
  m2l::TRecipeManagement from_file;
  m2l::LoadFailure file_reason;
  if (LoadAsFile(bytes, from_file, file_reason) != loaded || file_reason.kind != reason.kind ||
      file_reason.detail != reason.detail || from_file.LoadedUuid != recipe.LoadedUuid ||
      from_file.DishPhoto.Jpeg != recipe.DishPhoto.Jpeg ||
      from_file.Maker.Photo.Jpeg != recipe.Maker.Photo.Jpeg)
    __builtin_trap();
  return 0;
}
