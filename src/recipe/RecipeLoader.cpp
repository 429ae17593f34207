// The two load operations of TRecipeManagement: the recipe file format
// (RciFormat.h, docs/rci-format.md) read field by field into the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <streambuf>
#include <vector>

#include "platform/Errors.h"
#include "platform/ByteReader.h"
#include "recipe/JpegDecoder.h"
#include "recipe/RciClass.h"
#include "recipe/RciClassDLL.h"
#include "recipe/RciFormat.h"

namespace m2l {

namespace {

// The contents after the signature cannot be loaded.
class EDamagedRecipe : public Exception {
 public:
  explicit EDamagedRecipe(const std::string& what) : Exception("damaged recipe file: " + what) {}
};

// A field would start where its block ends: the block ended between two
// fields and is complete. Only the block parsers catch it.
struct BlockEnded {};

using Bytes = std::span<const std::uint8_t>;

// Field reads inside a decoded block. Every field starts with a read that
// raises BlockEnded when no byte is left; a field cut in its middle raises
// EReadPastEnd, which fails the load.
class FieldReader {
 public:
  explicit FieldReader(Bytes block) : reader_(block) {}

  bool AtEnd() const { return reader_.AtEnd(); }

  std::uint8_t Byte() {
    StartField();
    return reader_.GetU8();
  }

  std::uint16_t Word() {
    StartField();
    return reader_.GetLE16();
  }

  std::int32_t Length() {
    StartField();
    return reader_.GetLE32Signed();
  }

  std::string String() {
    const std::uint8_t size = Byte();
    const Bytes text = reader_.Take(size);
    return {text.begin(), text.end()};
  }

  // The bytes that a length frames; a length below 0 is an error.
  Bytes Framed(const char* field) {
    const std::int32_t size = Length();
    if (size < 0) throw EDamagedRecipe(std::string("negative length of ") + field);
    return Take(size, field);
  }

  Bytes Take(std::int32_t size, const char* field) {
    if (static_cast<std::size_t>(size) > reader_.Remaining())
      throw EDamagedRecipe(std::string(field) + " longer than the bytes left");
    return reader_.Take(static_cast<std::size_t>(size));
  }

 private:
  void StartField() const {
    if (reader_.AtEnd()) throw BlockEnded{};
  }

  ByteReader reader_;
};

std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void ParseExtension(FieldReader extension, TRecipeManagement& recipe) {
  recipe.CookingTimeInMinutes = true;
  try {
    const std::uint8_t time_flag = extension.Byte();
    recipe.HasCookingTime = time_flag != rci::kValueAbsent;
    if (time_flag == rci::kValueFollows) recipe.CookingTime = extension.Word();
    const std::uint8_t calorie_flag = extension.Byte();
    recipe.HasCalories = calorie_flag != rci::kValueAbsent;
    if (calorie_flag == rci::kValueFollows) recipe.Calories = extension.Word();
  } catch (const BlockEnded&) {
  }
}

void ParseBlock1(FieldReader block, TRecipeManagement& recipe) {
  try {
    recipe.Genre = block.Byte();
    recipe.ExtraByte = block.Byte();
    recipe.DishName = block.String();
    recipe.HasMaker = block.Byte();
    if (recipe.HasMaker != 0) recipe.Maker.Name = block.String();
    recipe.CatchPhrase = block.String();
    const std::uint8_t cost_flag = block.Byte();
    recipe.HasCost = cost_flag != rci::kValueAbsent;
    if (recipe.HasCost) recipe.Cost = block.Word();
    recipe.CookingTime = block.Byte();
    recipe.CookingTimeInMinutes = false;
    recipe.HasCookingTime = recipe.CookingTime != 0;
    const std::int32_t extension_size = block.Length();
    if (extension_size > 0)
      ParseExtension(FieldReader(block.Take(extension_size, "extension")), recipe);
  } catch (const BlockEnded&) {
  }
}

void ParseMaterial(FieldReader& block, TMaterialManItem& entry) {
  entry.SetKind(block.Byte());
  if (entry.Kind == rci::kKindMaterial) {
    entry.SetName(block.String());
    entry.SetAmount(block.String());
  } else if (entry.Kind == rci::kKindCondimentGroup) {
    entry.Condiments.SetTitle(block.String());
    const StringList names(AsText(block.Framed("condiment names")));
    // A block that ends here leaves every name without its amount.
    if (block.AtEnd() && names.Count() > 0) throw EDamagedRecipe("condiment amounts missing");
    const StringList amounts(AsText(block.Framed("condiment amounts")));
    for (int i = 0; i < names.Count(); ++i) {
      if (i >= amounts.Count()) throw EDamagedRecipe("fewer condiment amounts than names");
      entry.Condiments.Add({names[i], amounts[i]});
    }
  }
}

// A nonzero photograph flag promises a picture, so a block that ends right
// after it is damaged.
void ParsePhoto(FieldReader& block, Picture& picture) {
  if (block.AtEnd()) throw EDamagedRecipe("photograph missing");
  picture = DecodeJpeg(block.Framed("photograph"));
}

void ParseBlock2(FieldReader block, TRecipeManagement& recipe) {
  try {
    recipe.Servings = block.Byte();
    // An entry or a step is added only when its first byte is in the block,
    // so a count never runs beyond the bytes that are left.
    const std::int32_t entries = block.Length();
    for (std::int32_t i = 0; i < entries && !block.AtEnd(); ++i)
      ParseMaterial(block, recipe.Materials.Add());
    const std::int32_t steps = block.Length();
    for (std::int32_t i = 0; i < steps && !block.AtEnd(); ++i) {
      StringList& step = recipe.Steps.Add();
      const std::int32_t size = block.Length();
      if (size > 0) step.SetText(AsText(block.Take(size, "step")));
    }
    if (block.Byte() != 0)
      recipe.AdditionalInfo.SetText(AsText(block.Framed("additional information")));
    recipe.HasDishPhoto = block.Byte();
    if (recipe.HasDishPhoto != 0) ParsePhoto(block, recipe.DishPhoto);
    if (recipe.HasMaker == 0) return;
    recipe.Maker.Detail2 = block.String();
    recipe.Maker.Detail1 = block.String();
    recipe.Maker.Detail3 = block.String();
    recipe.Maker.HasPhoto = block.Byte();
    if (recipe.Maker.HasPhoto != 0) ParsePhoto(block, recipe.Maker.Photo);
  } catch (const BlockEnded&) {
  }
}

// Reads the stream from its position to its end.
std::vector<std::uint8_t> ReadToEnd(std::istream& stream) {
  constexpr std::size_t kChunkSize = 64 * 1024;
  std::vector<std::uint8_t> bytes;
  // The buffer grows only by bytes that have arrived.
  while (stream) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunkSize);
    stream.read(reinterpret_cast<char*>(bytes.data() + used), kChunkSize);
    bytes.resize(used + static_cast<std::size_t>(stream.gcount()));
  }
  if (stream.bad()) throw Exception("read error");
  return bytes;
}

// Takes a block: its length, then that many bytes, decoded in place. The
// bytes are the loader's own copy of the file, so no further copy is needed.
Bytes TakeBlock(ByteReader& file, std::span<std::uint8_t> bytes) {
  const std::int32_t size = file.GetLE32Signed();
  if (size < 0) throw EDamagedRecipe("negative block length");
  if (static_cast<std::size_t>(size) > file.Remaining())
    throw EDamagedRecipe("block longer than the file");
  const std::span<std::uint8_t> block =
      bytes.subspan(file.Position(), static_cast<std::size_t>(size));
  file.Take(block.size());
  RciDecode(block.data(), size);
  return block;
}

// A read-only file descriptor, closed with the object.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { ::close(fd_); }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// An input stream buffer over a file descriptor. A read error raises, which
// the stream turns into its bad state. The buffer is allocated at the first
// read, inside the loader's guard.
class FileReadBuffer : public std::streambuf {
 public:
  explicit FileReadBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    ssize_t count;
    do {
      count = ::read(fd_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) throw Exception(std::strerror(errno));
    if (count == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::vector<char> buffer_;
};

}  // namespace

bool TRecipeManagement::LoadFromFile(const std::string& path, LoadFailure* reason) {
  if (Locked) throw ELock();
  // Without O_NONBLOCK, opening a FIFO would wait for a writer. The type is
  // asked of the opened file itself, so it cannot change in between: on
  // Linux a folder opens like a file, and a FIFO or device is no recipe
  // file either.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(path, ErrnoReason(errno));
  FileHandle file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw EFOpenError(path, ErrnoReason(errno));
  if (!S_ISREG(status.st_mode))
    throw EFOpenError(path, S_ISDIR(status.st_mode) ? ErrnoReason(EISDIR) : "not a regular file");
  FileReadBuffer buffer(fd);
  std::istream stream(&buffer);
  return LoadFromStream(stream, reason);
}

bool TRecipeManagement::LoadFromStream(std::istream& stream, LoadFailure* reason) {
  if (Locked) throw ELock();
  Clear();
  ClearMaker();
  LoadFailure failure = LoadFailure::kNotRecipeFile;
  try {
    std::array<char, rci::kSignatureSize> signature{};
    stream.read(signature.data(), signature.size());
    if (stream.gcount() != static_cast<std::streamsize>(signature.size()) ||
        std::string_view(signature.data(), signature.size()) != rci::kSignature) {
      if (reason != nullptr) *reason = LoadFailure::kNotRecipeFile;
      return false;
    }
    failure = LoadFailure::kDamagedContents;
    std::vector<std::uint8_t> bytes = ReadToEnd(stream);
    ByteReader file(bytes);
    ParseBlock1(FieldReader(TakeBlock(file, bytes)), *this);
    ParseBlock2(FieldReader(TakeBlock(file, bytes)), *this);
  } catch (...) {
    // Every error after the checks, a handler's and memory exhaustion
    // included, ends the load with false.
    if (reason != nullptr) *reason = failure;
    return false;
  }
  if (reason != nullptr) *reason = LoadFailure::kNone;
  return true;
}

}  // namespace m2l
