// The two load operations of TRecipeManagement: the recipe file format
// (RciFormat.h, docs/rci-format.md) read field by field into the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <istream>
#include <span>

#include "platform/ByteBuffer.h"
#include "platform/ByteReader.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "platform/StringList.h"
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
    // The two columns are walked line by line, side by side, with the
    // string list's rules: no list of either is made, so a group of
    // millions of lines costs only its records.
    const std::string_view names = AsText(block.Framed("condiment names"));
    std::string_view name;
    LineCursor name_lines(names);
    const bool has_names = name_lines.Next(name);
    // A block that ends here leaves every name without its amount.
    if (block.AtEnd() && has_names) throw EDamagedRecipe("condiment amounts missing");
    const std::string_view amounts = AsText(block.Framed("condiment amounts"));
    // Counted first, so that the records are allocated once.
    std::size_t count = 0;
    std::string_view line;
    for (LineCursor all(names); all.Next(line);) ++count;
    if (count > 0) entry.Condiments.Reserve(count, names.size() + amounts.size());
    LineCursor amount_lines(amounts);
    std::string_view amount;
    for (bool more = has_names; more; more = name_lines.Next(name)) {
      if (!amount_lines.Next(amount)) throw EDamagedRecipe("fewer condiment amounts than names");
      entry.Condiments.Add(name, amount);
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
      // An empty step gets no list of its own: 16 million of them would
      // otherwise cost 48 bytes each.
      recipe.Steps.AddEmpty();
      const std::int32_t size = block.Length();
      if (size > 0)
        recipe.Steps.Items(recipe.Steps.Count() - 1).SetText(AsText(block.Take(size, "step")));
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

// The bytes after the signature that the two blocks declare: L1, block 1,
// L2, block 2, and never more than the source holds. Whatever follows block
// 2 is never read: a recipe at the start of a 4 GB file costs its own size.
// `read(buffer, count, offset)` returns the bytes it read at that offset
// after the signature, fewer only at the source's end.
template <class ReadAt>
ByteBuffer ReadDeclaredBytes(ReadAt read, std::uint64_t available) {
  const auto get_length = [&](std::uint64_t offset, std::int64_t& value) {
    std::array<std::uint8_t, rci::kLengthSize> field{};
    if (read(field.data(), field.size(), offset) != field.size()) return false;
    value = ByteReader(field).GetLE32Signed();
    return true;
  };
  // A length that is missing, negative or too long fails the parse that
  // follows, on the bytes that are there.
  std::uint64_t wanted = rci::kLengthSize;
  std::int64_t l1 = 0;
  if (get_length(0, l1) && l1 >= 0) {
    wanted += static_cast<std::uint64_t>(l1) + rci::kLengthSize;
    std::int64_t l2 = 0;
    if (get_length(rci::kLengthSize + static_cast<std::uint64_t>(l1), l2) && l2 > 0)
      wanted += static_cast<std::uint64_t>(l2);
  }
  ByteBuffer bytes;
  bytes.Resize(static_cast<std::size_t>(std::min(wanted, available)));
  bytes.Resize(read(reinterpret_cast<std::uint8_t*>(bytes.Data()), bytes.Size(), 0));
  return bytes;
}

// Decodes and parses the two blocks in the bytes after the signature.
void LoadBlocks(ByteBuffer bytes, TRecipeManagement& recipe) {
  const std::span<std::uint8_t> view(reinterpret_cast<std::uint8_t*>(bytes.Data()), bytes.Size());
  ByteReader file(view);
  ParseBlock1(FieldReader(TakeBlock(file, view)), recipe);
  ParseBlock2(FieldReader(TakeBlock(file, view)), recipe);
}

// As above, from a stream read in order: each length, then what it frames.
// The buffer grows only by bytes that have arrived, at most doubling.
ByteBuffer ReadDeclaredBytes(std::istream& stream) {
  constexpr std::size_t kFirstChunk = 64 * 1024;
  ByteBuffer bytes;
  const auto take = [&](std::uint64_t count) {
    while (count > 0) {
      const std::size_t used = bytes.Size();
      const auto chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, std::max(kFirstChunk, used)));
      bytes.Reserve(std::max(used + chunk, bytes.Capacity() * 2));
      bytes.Resize(used + chunk);
      stream.read(bytes.Data() + used, static_cast<std::streamsize>(chunk));
      const auto got = static_cast<std::size_t>(stream.gcount());
      bytes.Resize(used + got);
      if (stream.bad()) throw Exception("read error");
      if (got < chunk) return false;
      count -= chunk;
    }
    return true;
  };
  const auto length_at = [&](std::size_t offset) {
    return ByteReader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.Data()) + offset,
                                rci::kLengthSize))
        .GetLE32Signed();
  };
  if (!take(rci::kLengthSize)) return bytes;
  const std::int64_t l1 = length_at(0);
  if (l1 < 0 || !take(static_cast<std::uint64_t>(l1) + rci::kLengthSize)) return bytes;
  const std::int64_t l2 = length_at(rci::kLengthSize + static_cast<std::size_t>(l1));
  if (l2 > 0) take(static_cast<std::uint64_t>(l2));
  return bytes;
}

bool IsSignature(const char* bytes, std::size_t count) {
  return count == rci::kSignatureSize && std::string_view(bytes, count) == rci::kSignature;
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
  const FileDescriptor file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw EFOpenError(path, ErrnoReason(errno));
  if (!S_ISREG(status.st_mode))
    throw EFOpenError(path, S_ISDIR(status.st_mode) ? ErrnoReason(EISDIR) : "not a regular file");
  const auto file_size = static_cast<std::uint64_t>(status.st_size);
  // Reads at an offset from the file's start, until count bytes or its end.
  const auto read_at = [fd](std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw Exception(std::strerror(errno));
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  };
  return Load(
      reason,
      [&](char* signature) {
        return read_at(reinterpret_cast<std::uint8_t*>(signature), rci::kSignatureSize, 0);
      },
      [&] {
        return ReadDeclaredBytes(
            [&](std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
              return read_at(buffer, count, rci::kSignatureSize + offset);
            },
            file_size > rci::kSignatureSize ? file_size - rci::kSignatureSize : 0);
      });
}

bool TRecipeManagement::LoadFromStream(std::istream& stream, LoadFailure* reason) {
  if (Locked) throw ELock();
  return Load(
      reason,
      [&](char* signature) {
        stream.read(signature, rci::kSignatureSize);
        return static_cast<std::size_t>(stream.gcount());
      },
      [&] { return ReadDeclaredBytes(stream); });
}

template <class ReadSignature, class ReadBlocks>
bool TRecipeManagement::Load(LoadFailure* reason, ReadSignature read_signature,
                             ReadBlocks read_blocks) {
  Clear();
  ClearMaker();
  LoadFailure failure = LoadFailure::kNotRecipeFile;
  try {
    std::array<char, rci::kSignatureSize> signature{};
    if (!IsSignature(signature.data(), read_signature(signature.data()))) {
      if (reason != nullptr) *reason = LoadFailure::kNotRecipeFile;
      return false;
    }
    failure = LoadFailure::kDamagedContents;
    LoadBlocks(read_blocks(), *this);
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
