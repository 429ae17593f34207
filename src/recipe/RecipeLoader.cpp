// The two load operations of TRecipeManagement: the recipe file format
// (RciFormat.h, docs/rci-format.md) read field by field into the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/ByteReader.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "platform/StringList.h"
#include "platform/TextPieces.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/JpegDecoder.h"
#include "recipe/LoadedBytesUuid.h"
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
      throw EDamagedRecipe(Kind::kNegativeLength, {{"field", rci::NameOf(field)},
                                                   {"length", std::to_string(size)},
                                                   {"byte", std::to_string(start)}});
    }
    return Take(static_cast<std::size_t>(size), start, field);
  }

  // The size bytes of field, which starts at start (its length included).
  Bytes Take(std::size_t size, std::size_t start, FieldName field) {
    if (size > reader_.Remaining()) {
      throw EDamagedRecipe(Kind::kEndsInSpan, {{"in", rci::NameOf({in_})},
                                               {"field", rci::NameOf(field)},
                                               {"byte", std::to_string(start)},
                                               {"length", std::to_string(size)},
                                               {"left", std::to_string(reader_.Remaining())}});
    }
    return reader_.Take(size);
  }

  // A field that the fields before it promise: the bytes may not end here.
  void Expect(FieldName field) const {
    if (AtEnd()) Raise(Kind::kEndsBefore, field, Offset());
  }

 private:
  [[noreturn]] void Raise(Kind kind, FieldName field, std::size_t byte) const {
    throw EDamagedRecipe(kind, {{"in", rci::NameOf({in_})},
                                {"field", rci::NameOf(field)},
                                {"byte", std::to_string(byte)}});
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
    // The two columns are walked line by line, side by side, with the
    // string list's rules: no list of either is made, so a group of
    // millions of lines costs only its records.
    const std::string_view names = AsText(block.Framed({Field::kCondimentNames, number}));
    std::string_view name;
    LineCursor name_lines(names);
    const bool has_names = name_lines.Next(name);
    // A block that ends here leaves every name without its amount.
    const FieldName amounts_field{Field::kCondimentAmounts, number};
    if (has_names) block.Expect(amounts_field);
    const std::size_t amounts_start = block.Offset();
    const std::string_view amounts = AsText(block.Framed(amounts_field));
    // Counted first, so that the records are allocated once.
    std::size_t count = 0;
    std::string_view line;
    for (LineCursor all(names); all.Next(line);) ++count;
    if (count > 0) entry.Condiments.Reserve(count, names.size() + amounts.size());
    LineCursor amount_lines(amounts);
    std::string_view amount;
    for (bool more = has_names; more; more = name_lines.Next(name)) {
      if (!amount_lines.Next(amount)) {
        std::size_t amount_count = 0;
        for (LineCursor all(amounts); all.Next(line);) ++amount_count;
        throw EDamagedRecipe(Kind::kFewerAmounts, {{"field", rci::NameOf(amounts_field)},
                                                   {"amounts", std::to_string(amount_count)},
                                                   {"names", std::to_string(count)},
                                                   {"byte", std::to_string(amounts_start)}});
      }
      entry.Condiments.Add(name, amount);
    }
  }
}

// A photograph that ends before the bytes its field declares: the field's
// length and the bytes after the image's end.
struct PhotoTail {
  Bytes length_field;
  Bytes unused;
};

// What the parse of block 2 needs beside the block: `file` holds the block's
// bytes (a photograph that is most of them keeps them, see Picture); each
// photograph that ends early is noted in `tails`, in the block's order.
struct Block2Bytes {
  std::shared_ptr<const ByteBuffer> file;
  std::vector<PhotoTail> tails;
};

// A nonzero photograph flag promises a picture, so a block that ends right
// after it is damaged.
void ParsePhoto(FieldReader& block, FieldName field, Picture& picture, Block2Bytes& bytes) {
  block.Expect(field);
  const std::size_t start = block.Offset();
  const Bytes data = block.Framed(field);
  if (data.empty()) {
    throw EDamagedRecipe(Kind::kEmptyPhotograph,
                         {{"field", rci::NameOf(field)}, {"byte", std::to_string(start)}});
  }
  // The decoder knows what is wrong with the image, the loader where the
  // image lies: the detail needs both.
  try {
    picture = DecodeJpeg(data, bytes.file);
  } catch (const EJpegError& error) {
    const std::size_t first = block.OffsetOf(data);
    throw EDamagedRecipe(Kind::kInvalidJpeg, {{"field", rci::NameOf(field)},
                                              {"message", error.what()},
                                              {"first", std::to_string(first)},
                                              {"last", std::to_string(first + data.size() - 1)}});
  }
  if (picture.Jpeg.size() < data.size()) {
    bytes.tails.push_back({Bytes(data.data() - rci::kLengthSize, rci::kLengthSize),
                           data.subspan(picture.Jpeg.size())});
  }
}

void ParseBlock2(FieldReader block, TRecipeManagement& recipe, Block2Bytes& bytes,
                 ThreadPool* pool) {
  try {
    recipe.Servings = block.Byte();
    // An entry or a step is added only when its first byte is in the block,
    // so a count never runs beyond the bytes that are left.
    const std::int32_t entries = block.Count({Field::kEntryCount});
    for (std::int32_t i = 0; i < entries && !block.AtEnd(); ++i)
      ParseMaterial(block, i + 1, recipe.Materials.Add());
    const std::int32_t steps = block.Count({Field::kStepCount});
    for (std::int32_t i = 0; i < steps && !block.AtEnd(); ++i) {
      // An empty step gets no list of its own: 16 million of them would
      // otherwise cost 48 bytes each. A length of 0 or less is an empty step.
      recipe.Steps.AddEmpty();
      const FieldName text{Field::kStepText, i + 1};
      const std::size_t start = block.Offset();
      const std::int32_t size = block.LengthOf(text);
      if (size > 0) {
        recipe.Steps.Items(recipe.Steps.Count() - 1)
            .SetText(AsText(block.Take(static_cast<std::size_t>(size), start, text)), pool);
      }
    }
    if (block.Byte() != 0)
      recipe.AdditionalInfo.SetText(AsText(block.Framed({Field::kAdditionalInfo})), pool);
    recipe.HasDishPhoto = block.Byte();
    if (recipe.HasDishPhoto != 0) ParsePhoto(block, {Field::kDishPhoto}, recipe.DishPhoto, bytes);
    if (recipe.HasMaker == 0) return;
    recipe.Maker.Detail2 = block.String({Field::kAuthorText, 1});
    recipe.Maker.Detail1 = block.String({Field::kAuthorText, 2});
    recipe.Maker.Detail3 = block.String({Field::kAuthorText, 3});
    recipe.Maker.HasPhoto = block.Byte();
    if (recipe.Maker.HasPhoto != 0)
      ParsePhoto(block, {Field::kAuthorPhoto}, recipe.Maker.Photo, bytes);
  } catch (const BlockEnded&) {
  }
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

// The bytes after the signature that the two blocks declare (L1, block 1,
// L2, block 2), from bytes[start] on; never more than the source holds.
struct DeclaredBytes {
  ByteBuffer bytes;
  std::size_t start = 0;
};

// Most recipe files are smaller than this: the file route reads them whole,
// signature and all, in one call, and a larger one costs one more; the
// stream route reads this much first and grows from there.
constexpr std::size_t kFirstRead = 64 * 1024;

// Whatever follows block 2 is never read beyond the first read: a recipe at
// the start of a 4 GB file costs its own size. `head` holds the signature
// and the bytes the first read found after it; `read(buffer, count, offset)`
// returns the bytes it read at that offset after the signature, fewer only
// at the source's end.
template <class ReadAt>
DeclaredBytes ReadDeclaredBytes(ReadAt read, std::uint64_t available, ByteBuffer head) {
  const std::size_t have = head.Size() - rci::kSignatureSize;
  const auto get_length = [&](std::uint64_t offset, std::int64_t& value) {
    std::array<std::uint8_t, rci::kLengthSize> field{};
    if (offset + field.size() <= have) {
      std::memcpy(field.data(), head.Data() + rci::kSignatureSize + offset, field.size());
    } else if (read(field.data(), field.size(), offset) != field.size()) {
      return false;
    }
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
  const auto size = static_cast<std::size_t>(std::min(wanted, available));
  head.Resize(rci::kSignatureSize + size);
  if (size > have) {
    const std::size_t got =
        read(reinterpret_cast<std::uint8_t*>(head.Data()) + rci::kSignatureSize + have, size - have,
             have);
    head.Resize(rci::kSignatureSize + have + got);
  }
  return {std::move(head), rci::kSignatureSize};
}

// The identity of what a load used: the bytes after the signature up to the
// end of block 2 as if the file held no byte after any photograph's end, so
// that such bytes change nothing: block 2's length and each cut
// photograph's length less what was cut, and the cut bytes left out.
Uuid UsedBytesUuid(Bytes used, Bytes block2_length, const std::vector<PhotoTail>& tails) {
  std::vector<std::array<std::uint8_t, rci::kLengthSize>> lengths;
  lengths.reserve(tails.size() + 1);
  const auto less = [&lengths](Bytes field, std::size_t cut) {
    const auto value = static_cast<std::uint32_t>(ByteReader(field).GetLE32Signed()) -
                       static_cast<std::uint32_t>(cut);
    auto& length = lengths.emplace_back();
    for (std::size_t i = 0; i < length.size(); ++i)
      length[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return Bytes(length);
  };
  std::size_t all_cut = 0;
  for (const PhotoTail& tail : tails) all_cut += tail.unused.size();
  std::vector<Bytes> pieces;
  const std::uint8_t* at = used.data();
  const auto replace = [&](Bytes skipped, Bytes with) {
    pieces.emplace_back(at, skipped.data());
    if (!with.empty()) pieces.push_back(with);
    at = skipped.data() + skipped.size();
  };
  replace(block2_length, less(block2_length, all_cut));
  for (const PhotoTail& tail : tails) {
    replace(tail.length_field, less(tail.length_field, tail.unused.size()));
    replace(tail.unused, {});
  }
  pieces.emplace_back(at, used.data() + used.size());
  return LoadedBytesUuid(pieces);
}

// Decodes and parses the two blocks in the bytes after the signature.
// A photograph may keep the bytes (see Picture), so they are shared.
void LoadBlocks(DeclaredBytes declared, TRecipeManagement& recipe, ThreadPool* pool) {
  const auto file_bytes = std::make_shared<ByteBuffer>(std::move(declared.bytes));
  const std::span<std::uint8_t> view(
      reinterpret_cast<std::uint8_t*>(file_bytes->Data()) + declared.start,
      file_bytes->Size() - declared.start);
  FieldReader file(view, rci::kSignatureSize, Field::kFile);
  ParseBlock1(TakeBlock(file, view, Field::kBlock1), recipe);
  const std::size_t block2_length_at = file.Offset() - rci::kSignatureSize;
  Block2Bytes block2{file_bytes, {}};
  ParseBlock2(TakeBlock(file, view, Field::kBlock2), recipe, block2, pool);
  recipe.LoadedUuid = UsedBytesUuid(view.first(file.Offset() - rci::kSignatureSize),
                                    view.subspan(block2_length_at, rci::kLengthSize), block2.tails);
}

// A read of the file failed at byte (from the file's start).
[[noreturn]] void RaiseReadError(std::uint64_t byte, const std::string& message) {
  throw EDamagedRecipe(Kind::kReadError, {{"byte", std::to_string(byte)}, {"message", message}});
}

// As above, from a stream read in order: each length, then what it frames.
// The buffer grows only by bytes that have arrived, at most doubling.
DeclaredBytes ReadDeclaredBytes(std::istream& stream) {
  ByteBuffer bytes;
  const auto take = [&](std::uint64_t count) {
    while (count > 0) {
      const std::size_t used = bytes.Size();
      const auto chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, std::max(kFirstRead, used)));
      bytes.Reserve(std::max(used + chunk, bytes.Capacity() * 2));
      bytes.Resize(used + chunk);
      stream.read(bytes.Data() + used, static_cast<std::streamsize>(chunk));
      const auto got = static_cast<std::size_t>(stream.gcount());
      bytes.Resize(used + got);
      if (stream.bad()) RaiseReadError(rci::kSignatureSize + bytes.Size(), "read error");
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
  if (!take(rci::kLengthSize)) return {std::move(bytes), 0};
  const std::int64_t l1 = length_at(0);
  if (l1 < 0 || !take(static_cast<std::uint64_t>(l1) + rci::kLengthSize))
    return {std::move(bytes), 0};
  const std::int64_t l2 = length_at(rci::kLengthSize + static_cast<std::size_t>(l1));
  if (l2 > 0) take(static_cast<std::uint64_t>(l2));
  return {std::move(bytes), 0};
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

// The same for the exception being handled. An error before the signature
// has matched (a read error among its bytes) makes the file no recipe file.
void RecordFailure(LoadFailure* reason, bool signature_matched) noexcept {
  if (!signature_matched) {
    SetFailure(reason, Kind::kNotRecipeFile, [] { return std::string(); });
    return;
  }
  try {
    throw;
  } catch (const EDamagedRecipe& damage) {
    SetFailure(reason, damage.Kind(), [&] { return std::string(damage.what()); });
  } catch (const std::bad_alloc&) {
    SetFailure(reason, Kind::kOutOfMemory, [] { return Detail(Kind::kOutOfMemory, {}); });
  } catch (const std::exception& error) {
    SetFailure(reason, Kind::kStopped, [&] {
      return Detail(Kind::kStopped, {{"message", error.what()}});
    });
  } catch (...) {
    SetFailure(reason, Kind::kStopped, [] {
      return Detail(Kind::kStopped, {{"message", "unknown error"}});
    });
  }
}

// What a read of part of a file found: its bytes, and the error that ended it
// early (0 for none).
struct PieceRead {
  std::size_t done = 0;
  int error = 0;
};

PieceRead ReadPiece(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
  PieceRead piece;
  while (piece.done < count) {
    const ssize_t got = ::pread(fd, buffer + piece.done, count - piece.done,
                                static_cast<off_t>(offset + piece.done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      piece.error = errno;
      break;
    }
    if (got == 0) break;
    piece.done += static_cast<std::size_t>(got);
  }
  return piece;
}

// A read of at least this many bytes is made in pieces of kReadPiece.
constexpr std::size_t kParallelReadBytes = std::size_t{4} << 20;
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

bool IsSignature(const char* bytes, std::size_t count) {
  return count == rci::kSignatureSize && std::string_view(bytes, count) == rci::kSignature;
}

}  // namespace

bool TRecipeManagement::LoadFromFile(const std::string& path, LoadFailure* reason,
                                     ThreadPool* pool) {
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
    throw EFOpenError(path, S_ISDIR(status.st_mode) ? ErrnoReason(EISDIR) : Tr(kNotRegularFile));
  const auto file_size = static_cast<std::uint64_t>(status.st_size);
  // Reads at an offset from the file's start, until count bytes or its end.
  // A failed read raises, or with `quiet_after` ends the read once that many
  // bytes are in (the caller reads on from there and meets it again). A long
  // read is made in pieces on the pool's threads, which also share the
  // first touch of the fresh buffer's pages; its result is that of one read
  // from the start: the bytes up to the first piece that came back short.
  const auto read_at = [fd, pool](std::uint8_t* buffer, std::size_t count, std::uint64_t offset,
                                  std::size_t quiet_after = SIZE_MAX) {
    const std::size_t pieces =
        count >= kParallelReadBytes ? (count + kReadPiece - 1) / kReadPiece : 1;
    const auto piece_size = [&](std::size_t i) {
      return pieces == 1 ? count : std::min(kReadPiece, count - i * kReadPiece);
    };
    std::vector<PieceRead> reads(pieces);
    ForEachOn(pool, pieces, [&](std::size_t i) {
      reads[i] = ReadPiece(fd, buffer + i * kReadPiece, piece_size(i), offset + i * kReadPiece);
    });
    std::size_t done = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
      done += reads[i].done;
      if (reads[i].error != 0) {
        if (done >= quiet_after) break;
        RaiseReadError(offset + done, ErrnoReason(reads[i].error));
      }
      if (reads[i].done < piece_size(i)) break;
    }
    return done;
  };
  // The first read takes the signature and as much after it as a recipe
  // file mostly holds; the declared blocks are then read from there. A read
  // error behind the signature is left to that later read, which reports it
  // as damage.
  const auto first = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(file_size, rci::kSignatureSize, rci::kSignatureSize + kFirstRead));
  ByteBuffer head;
  return Load(
      reason, pool,
      [&](char* signature) {
        head.Resize(first);
        head.Resize(
            read_at(reinterpret_cast<std::uint8_t*>(head.Data()), first, 0, rci::kSignatureSize));
        const std::size_t got = std::min(head.Size(), rci::kSignatureSize);
        std::memcpy(signature, head.Data(), got);
        return got;
      },
      [&] {
        return ReadDeclaredBytes(
            [&](std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
              return read_at(buffer, count, rci::kSignatureSize + offset);
            },
            file_size > rci::kSignatureSize ? file_size - rci::kSignatureSize : 0, std::move(head));
      });
}

bool TRecipeManagement::LoadFromStream(std::istream& stream, LoadFailure* reason) {
  if (Locked) throw ELock();
  return Load(
      reason, nullptr,
      [&](char* signature) {
        stream.read(signature, rci::kSignatureSize);
        return static_cast<std::size_t>(stream.gcount());
      },
      [&] { return ReadDeclaredBytes(stream); });
}

template <class ReadSignature, class ReadBlocks>
bool TRecipeManagement::Load(LoadFailure* reason, ThreadPool* pool, ReadSignature read_signature,
                             ReadBlocks read_blocks) {
  Clear();
  ClearMaker();
  bool signature_matched = false;
  try {
    std::array<char, rci::kSignatureSize> signature{};
    if (!IsSignature(signature.data(), read_signature(signature.data()))) {
      SetFailure(reason, Kind::kNotRecipeFile, [] { return std::string(); });
      return false;
    }
    signature_matched = true;
    LoadBlocks(read_blocks(), *this, pool);
  } catch (...) {
    // Every error after the checks, a handler's and memory exhaustion
    // included, ends the load with false.
    RecordFailure(reason, signature_matched);
    return false;
  }
  SetFailure(reason, Kind::kNone, [] { return std::string(); });
  return true;
}

}  // namespace m2l
