// The two load operations of TRecipeManagement: the recipe file format
// (RciFormat.h, docs/rci-format.md) read field by field into the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "recipe/ByteReader.h"
#include "recipe/JpegDecoder.h"
#include "recipe/RciClass.h"
#include "recipe/RciClassDLL.h"
#include "recipe/RciFormat.h"
#include "recipe/RecipeDamage.h"

namespace m2l {

namespace {

using Bytes = std::span<const std::uint8_t>;
using rci::Detail;
using rci::EDamagedRecipe;
using rci::Field;
using rci::FieldName;
using Kind = LoadFailureKind;

// A field would start where its block ends: the block ended between two
// fields and is complete. Only the block parsers catch it. It is an
// exception rather than a result so that the parsers read as the field
// lists they follow, one line a field, with no check after every read.
struct BlockEnded {};

// Field reads inside a decoded block, the extension of block 1, or the
// file's frame of the blocks. Every field starts with a read that raises
// BlockEnded when no byte is left; a field cut in its middle raises
// EDamagedRecipe, which names the field and the offset in the file where it
// starts.
class FieldReader {
 public:
  // first_byte: the offset in the file of bytes[0]; in: what the bytes are.
  FieldReader(Bytes bytes, std::size_t first_byte, Field in)
      : bytes_(bytes), reader_(bytes), first_byte_(first_byte), in_(in) {}

  bool AtEnd() const { return reader_.AtEnd(); }
  // The offset in the file of the next field.
  std::size_t Offset() const { return first_byte_ + reader_.Position(); }
  // The offset in the file of a view that this reader returned.
  std::size_t OffsetOf(Bytes taken) const {
    return first_byte_ + static_cast<std::size_t>(taken.data() - bytes_.data());
  }

  std::uint8_t Byte() {
    StartField();
    return reader_.GetU8();
  }

  std::uint16_t Word(FieldName field) {
    StartNumber(rci::kWordSize, field);
    return reader_.GetLE16();
  }

  std::int32_t Count(FieldName field) {
    StartNumber(rci::kLengthSize, field);
    return reader_.GetLE32Signed();
  }

  std::string String(FieldName field) {
    const std::size_t start = Offset();
    const std::uint8_t size = Byte();
    const Bytes text = Take(size, start, field);
    return {text.begin(), text.end()};
  }

  // The length in front of the bytes of a field.
  std::int32_t LengthOf(FieldName field) {
    StartField();
    if (reader_.Remaining() < rci::kLengthSize) Raise(Kind::kEndsInLength, field, Offset());
    return reader_.GetLE32Signed();
  }

  // The bytes that a length frames; a length below 0 is an error.
  Bytes Framed(FieldName field) {
    const std::size_t start = Offset();
    const std::int32_t size = LengthOf(field);
    if (size < 0) {
      throw EDamagedRecipe(Kind::kNegativeLength,
                           Detail(Kind::kNegativeLength, {{"field", rci::NameOf(field)},
                                                          {"length", std::to_string(size)},
                                                          {"byte", std::to_string(start)}}));
    }
    return Take(static_cast<std::size_t>(size), start, field);
  }

  // The size bytes of field, which starts at start (its length included).
  Bytes Take(std::size_t size, std::size_t start, FieldName field) {
    if (size > reader_.Remaining()) {
      throw EDamagedRecipe(
          Kind::kEndsInSpan,
          Detail(Kind::kEndsInSpan, {{"in", rci::NameOf({in_})},
                                     {"field", rci::NameOf(field)},
                                     {"byte", std::to_string(start)},
                                     {"length", std::to_string(size)},
                                     {"left", std::to_string(reader_.Remaining())}}));
    }
    return reader_.Take(size);
  }

  // A field that the fields before it promise: the bytes may not end here.
  void Expect(FieldName field) const {
    if (AtEnd()) Raise(Kind::kEndsBefore, field, Offset());
  }

 private:
  [[noreturn]] void Raise(Kind kind, FieldName field, std::size_t byte) const {
    throw EDamagedRecipe(kind, Detail(kind, {{"in", rci::NameOf({in_})},
                                             {"field", rci::NameOf(field)},
                                             {"byte", std::to_string(byte)}}));
  }

  void StartField() const {
    if (reader_.AtEnd()) throw BlockEnded{};
  }

  void StartNumber(std::size_t size, FieldName field) const {
    StartField();
    if (reader_.Remaining() < size) Raise(Kind::kEndsInNumber, field, Offset());
  }

  Bytes bytes_;
  ByteReader reader_;
  std::size_t first_byte_;
  Field in_;
};

std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void ParseExtension(FieldReader extension, TRecipeManagement& recipe) {
  recipe.CookingTimeInMinutes = true;
  try {
    const std::uint8_t time_flag = extension.Byte();
    recipe.HasCookingTime = time_flag != rci::kValueAbsent;
    if (time_flag == rci::kValueFollows)
      recipe.CookingTime = extension.Word({Field::kCookingMinutes});
    const std::uint8_t calorie_flag = extension.Byte();
    recipe.HasCalories = calorie_flag != rci::kValueAbsent;
    if (calorie_flag == rci::kValueFollows) recipe.Calories = extension.Word({Field::kCalories});
  } catch (const BlockEnded&) {
  }
}

void ParseBlock1(FieldReader block, TRecipeManagement& recipe) {
  try {
    recipe.Genre = block.Byte();
    recipe.ExtraByte = block.Byte();
    recipe.DishName = block.String({Field::kDishName});
    recipe.HasMaker = block.Byte();
    if (recipe.HasMaker != 0) recipe.Maker.Name = block.String({Field::kAuthorName});
    recipe.CatchPhrase = block.String({Field::kCatchPhrase});
    const std::uint8_t cost_flag = block.Byte();
    recipe.HasCost = cost_flag != rci::kValueAbsent;
    if (recipe.HasCost) recipe.Cost = block.Word({Field::kCost});
    recipe.CookingTime = block.Byte();
    recipe.CookingTimeInMinutes = false;
    recipe.HasCookingTime = recipe.CookingTime != 0;
    // A length of 0 or less is no extension.
    const std::size_t start = block.Offset();
    const std::int32_t extension_size = block.LengthOf({Field::kExtension});
    if (extension_size > 0) {
      const Bytes extension =
          block.Take(static_cast<std::size_t>(extension_size), start, {Field::kExtension});
      ParseExtension(FieldReader(extension, block.OffsetOf(extension), Field::kExtension), recipe);
    }
  } catch (const BlockEnded&) {
  }
}

void ParseMaterial(FieldReader& block, std::int32_t number, TMaterialManItem& entry) {
  entry.SetKind(block.Byte());
  if (entry.Kind == rci::kKindMaterial) {
    entry.SetName(block.String({Field::kEntryName, number}));
    entry.SetAmount(block.String({Field::kEntryAmount, number}));
  } else if (entry.Kind == rci::kKindCondimentGroup) {
    entry.Condiments.SetTitle(block.String({Field::kGroupTitle, number}));
    const StringList names(AsText(block.Framed({Field::kCondimentNames, number})));
    // A block that ends here leaves every name without its amount.
    const FieldName amounts_field{Field::kCondimentAmounts, number};
    if (names.Count() > 0) block.Expect(amounts_field);
    const std::size_t amounts_start = block.Offset();
    const StringList amounts(AsText(block.Framed(amounts_field)));
    for (int i = 0; i < names.Count(); ++i) {
      if (i >= amounts.Count()) {
        throw EDamagedRecipe(
            Kind::kFewerAmounts,
            Detail(Kind::kFewerAmounts, {{"field", rci::NameOf(amounts_field)},
                                         {"amounts", std::to_string(amounts.Count())},
                                         {"names", std::to_string(names.Count())},
                                         {"byte", std::to_string(amounts_start)}}));
      }
      entry.Condiments.Add({names[i], amounts[i]});
    }
  }
}

// A nonzero photograph flag promises a picture, so a block that ends right
// after it is damaged.
void ParsePhoto(FieldReader& block, FieldName field, Picture& picture) {
  block.Expect(field);
  const std::size_t start = block.Offset();
  const Bytes data = block.Framed(field);
  if (data.empty()) {
    throw EDamagedRecipe(Kind::kEmptyPhotograph,
                         Detail(Kind::kEmptyPhotograph,
                                {{"field", rci::NameOf(field)}, {"byte", std::to_string(start)}}));
  }
  // The decoder knows what is wrong with the image, the loader where the
  // image lies: the detail needs both.
  try {
    picture = DecodeJpeg(data);
  } catch (const EJpegError& error) {
    const std::size_t first = block.OffsetOf(data);
    throw EDamagedRecipe(
        Kind::kInvalidJpeg,
        Detail(Kind::kInvalidJpeg, {{"field", rci::NameOf(field)},
                                    {"message", error.what()},
                                    {"first", std::to_string(first)},
                                    {"last", std::to_string(first + data.size() - 1)}}));
  }
}

void ParseBlock2(FieldReader block, TRecipeManagement& recipe) {
  try {
    recipe.Servings = block.Byte();
    // An entry or a step is added only when its first byte is in the block,
    // so a count never runs beyond the bytes that are left.
    const std::int32_t entries = block.Count({Field::kEntryCount});
    for (std::int32_t i = 0; i < entries && !block.AtEnd(); ++i)
      ParseMaterial(block, i + 1, recipe.Materials.Add());
    const std::int32_t steps = block.Count({Field::kStepCount});
    for (std::int32_t i = 0; i < steps && !block.AtEnd(); ++i) {
      StringList& step = recipe.Steps.Add();
      // A length of 0 or less is an empty step.
      const FieldName text{Field::kStepText, i + 1};
      const std::size_t start = block.Offset();
      const std::int32_t size = block.LengthOf(text);
      if (size > 0) step.SetText(AsText(block.Take(static_cast<std::size_t>(size), start, text)));
    }
    if (block.Byte() != 0)
      recipe.AdditionalInfo.SetText(AsText(block.Framed({Field::kAdditionalInfo})));
    recipe.HasDishPhoto = block.Byte();
    if (recipe.HasDishPhoto != 0) ParsePhoto(block, {Field::kDishPhoto}, recipe.DishPhoto);
    if (recipe.HasMaker == 0) return;
    recipe.Maker.Detail2 = block.String({Field::kAuthorText, 1});
    recipe.Maker.Detail1 = block.String({Field::kAuthorText, 2});
    recipe.Maker.Detail3 = block.String({Field::kAuthorText, 3});
    recipe.Maker.HasPhoto = block.Byte();
    if (recipe.Maker.HasPhoto != 0) ParsePhoto(block, {Field::kAuthorPhoto}, recipe.Maker.Photo);
  } catch (const BlockEnded&) {
  }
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

// An input stream buffer over a file descriptor. A read error raises, with
// the system's reason as its message. The buffer is allocated at the first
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
    if (count < 0) throw Exception(ErrnoReason(errno));
    if (count == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::vector<char> buffer_;
};

// Reads the stream from its position to its end, from its buffer directly:
// an istream would turn a read error into a state and lose the bytes read
// with it, while here every byte before the error is counted.
std::vector<std::uint8_t> ReadToEnd(std::istream& stream) {
  std::streambuf& source = *stream.rdbuf();
  std::vector<std::uint8_t> bytes;
  try {
    // The buffer grows only by bytes that have arrived.
    while (source.sgetc() != std::streambuf::traits_type::eof()) {
      const std::streamsize held = std::max<std::streamsize>(source.in_avail(), 1);
      const std::size_t used = bytes.size();
      bytes.resize(used + static_cast<std::size_t>(held));
      const std::streamsize got = source.sgetn(reinterpret_cast<char*>(bytes.data() + used), held);
      bytes.resize(used + static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw EDamagedRecipe(
        Kind::kReadError,
        Detail(Kind::kReadError, {{"byte", std::to_string(rci::kSignatureSize + bytes.size())},
                                  {"message", error.what()}}));
  }
  return bytes;
}

// Takes a block from the file's frame: its length, then that many bytes,
// decoded in place. The bytes are the loader's own copy of the file, so no
// further copy is needed.
FieldReader TakeBlock(FieldReader& file, std::span<std::uint8_t> bytes, Field block) {
  file.Expect({block});
  const Bytes framed = file.Framed({block});
  const std::span<std::uint8_t> coded =
      bytes.subspan(static_cast<std::size_t>(framed.data() - bytes.data()), framed.size());
  RciDecode(coded.data(), static_cast<std::int32_t>(coded.size()));
  return FieldReader(coded, file.OffsetOf(framed), block);
}

// Records why the load failed. It runs in the guard's handlers, so nothing
// may leave it: when memory is exhausted the detail may stay empty.
template <typename MakeDetail>
void SetFailure(LoadFailure* reason, Kind kind, MakeDetail make_detail) noexcept {
  if (reason == nullptr) return;
  reason->kind = kind;
  reason->detail.clear();
  try {
    reason->detail = make_detail();
  } catch (...) {
  }
}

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
  try {
    std::array<char, rci::kSignatureSize> signature{};
    stream.read(signature.data(), signature.size());
    if (stream.gcount() != static_cast<std::streamsize>(signature.size()) ||
        std::string_view(signature.data(), signature.size()) != rci::kSignature) {
      SetFailure(reason, Kind::kNotRecipeFile, [] { return std::string(); });
      return false;
    }
    std::vector<std::uint8_t> bytes = ReadToEnd(stream);
    FieldReader file(bytes, rci::kSignatureSize, Field::kFile);
    ParseBlock1(TakeBlock(file, bytes, Field::kBlock1), *this);
    ParseBlock2(TakeBlock(file, bytes, Field::kBlock2), *this);
  }
  // Every error after the checks, a handler's and memory exhaustion
  // included, ends the load with false.
  catch (const EDamagedRecipe& damage) {
    SetFailure(reason, damage.Kind(), [&] { return std::string(damage.what()); });
    return false;
  } catch (const std::bad_alloc&) {
    SetFailure(reason, Kind::kOutOfMemory, [] { return Detail(Kind::kOutOfMemory, {}); });
    return false;
  } catch (const std::exception& error) {
    SetFailure(reason, Kind::kStopped, [&] {
      return Detail(Kind::kStopped, {{"message", error.what()}});
    });
    return false;
  } catch (...) {
    SetFailure(reason, Kind::kStopped, [] {
      return Detail(Kind::kStopped, {{"message", "unknown error"}});
    });
    return false;
  }
  SetFailure(reason, Kind::kNone, [] { return std::string(); });
  return true;
}

}  // namespace m2l
