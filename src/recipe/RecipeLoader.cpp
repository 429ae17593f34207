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
#include <stdexcept>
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
#include "recipe/BlockReading.h"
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
// starts. The bytes are either all in memory, or block 2 read as the reads
// reach it (BlockReading); a view a read returned holds until the next read.
class FieldReader {
 public:
  // first_byte: the offset in the file of bytes[0]; in: what the bytes are.
  // `size`, at least bytes.size(), is how far the fields may run: beyond the
  // bytes given only a field's size is looked at (FramedSize).
  FieldReader(Bytes bytes, std::size_t first_byte, Field in, std::size_t size)
      : present_(bytes), size_(size), first_byte_(first_byte), in_(in) {}
  FieldReader(Bytes bytes, std::size_t first_byte, Field in)
      : FieldReader(bytes, first_byte, in, bytes.size()) {}
  FieldReader(BlockReading& block, std::size_t first_byte, Field in)
      : block_(&block), size_(block.Size()), first_byte_(first_byte), in_(in) {}

  bool AtEnd() const { return Used() == size_; }
  // The offset in the file of the next field.
  std::size_t Offset() const { return first_byte_ + Used(); }
  // The offset in the file of a view that the last read returned.
  std::size_t OffsetOf(Bytes taken) const {
    return first_byte_ + Removed() + static_cast<std::size_t>(taken.data() - present_.data());
  }

  // A view that a read returned, again after later reads, which may have
  // moved the bytes.
  struct Kept {
    std::size_t at;
    std::size_t size;
  };
  Kept Keep(Bytes taken) const {
    return {static_cast<std::size_t>(taken.data() - present_.data()), taken.size()};
  }
  Bytes Again(Kept kept) const { return present_.subspan(kept.at, kept.size); }

  std::uint8_t Byte() {
    StartField();
    return Next(rci::kByteSize)[0];
  }

  std::uint16_t Word(FieldName field) {
    StartNumber(rci::kWordSize, field);
    return ByteReader(Next(rci::kWordSize)).GetLE16();
  }

  std::int32_t Count(FieldName field) {
    StartNumber(rci::kLengthSize, field);
    return ByteReader(Next(rci::kLengthSize)).GetLE32Signed();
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
    if (Remaining() < rci::kLengthSize) Raise(Kind::kEndsInLength, field, Offset());
    return ByteReader(Next(rci::kLengthSize)).GetLE32Signed();
  }

  // The size of the bytes that a length frames, checked against the bytes
  // left; a length below 0 is an error. The bytes are not taken.
  std::size_t FramedSize(FieldName field) {
    const std::size_t start = Offset();
    const std::int32_t size = LengthOf(field);
    if (size < 0) {
      throw EDamagedRecipe(Kind::kNegativeLength, {{"field", rci::NameOf(field)},
                                                   {"length", std::to_string(size)},
                                                   {"byte", std::to_string(start)}});
    }
    CheckSpan(static_cast<std::size_t>(size), start, field);
    return static_cast<std::size_t>(size);
  }

  // The bytes that a length frames.
  Bytes Framed(FieldName field) {
    const std::size_t start = Offset();
    return Take(FramedSize(field), start, field);
  }

  // The size bytes of field, which starts at start (its length included).
  Bytes Take(std::size_t size, std::size_t start, FieldName field) {
    CheckSpan(size, start, field);
    return Next(size);
  }

  // The picture of size bytes that follows (see BlockReading::TakePicture).
  Picture TakePicture(std::size_t size) {
    Picture picture = block_->TakePicture(pos_, size);
    present_ = block_->Buffer();
    return picture;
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

  void CheckSpan(std::size_t size, std::size_t start, FieldName field) const {
    if (size > Remaining()) {
      throw EDamagedRecipe(Kind::kEndsInSpan, {{"in", rci::NameOf({in_})},
                                               {"field", rci::NameOf(field)},
                                               {"byte", std::to_string(start)},
                                               {"length", std::to_string(size)},
                                               {"left", std::to_string(Remaining())}});
    }
  }

  void StartField() const {
    if (AtEnd()) throw BlockEnded{};
  }

  void StartNumber(std::size_t size, FieldName field) const {
    StartField();
    if (Remaining() < size) Raise(Kind::kEndsInNumber, field, Offset());
  }

  std::size_t Removed() const { return block_ == nullptr ? 0 : block_->Removed(); }
  std::size_t Used() const { return Removed() + pos_; }
  std::size_t Remaining() const { return size_ - Used(); }

  // The next count bytes, which the checks above have found in the field.
  Bytes Next(std::size_t count) {
    if (present_.size() - pos_ < count) {
      if (block_ == nullptr) throw std::logic_error("a field read beyond the bytes read");
      present_ = block_->Fetch(pos_, count);
    }
    const Bytes taken = present_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }

  BlockReading* block_ = nullptr;
  Bytes present_;
  std::size_t pos_ = 0;
  std::size_t size_;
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
    const Bytes names_taken = block.Framed({Field::kCondimentNames, number});
    const FieldReader::Kept names_kept = block.Keep(names_taken);
    std::string_view name;
    const bool has_names = LineCursor(AsText(names_taken)).Next(name);
    // A block that ends here leaves every name without its amount.
    const FieldName amounts_field{Field::kCondimentAmounts, number};
    if (has_names) block.Expect(amounts_field);
    const std::size_t amounts_start = block.Offset();
    const std::string_view amounts = AsText(block.Framed(amounts_field));
    // The read of the amounts may have moved the names.
    const std::string_view names = AsText(block.Again(names_kept));
    LineCursor name_lines(names);
    name_lines.Next(name);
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

// A nonzero photograph flag promises a picture, so a block that ends right
// after it is damaged.
void ParsePhoto(FieldReader& block, FieldName field, Picture& picture) {
  block.Expect(field);
  const std::size_t size = block.FramedSize(field);
  const std::size_t first = block.Offset();
  if (size == 0) {
    throw EDamagedRecipe(
        Kind::kEmptyPhotograph,
        {{"field", rci::NameOf(field)}, {"byte", std::to_string(first - rci::kLengthSize)}});
  }
  // The decoder knows what is wrong with the image, the loader where the
  // image lies: the detail needs both.
  try {
    picture = block.TakePicture(size);
  } catch (const EJpegError& error) {
    throw EDamagedRecipe(Kind::kInvalidJpeg, {{"field", rci::NameOf(field)},
                                              {"message", error.what()},
                                              {"first", std::to_string(first)},
                                              {"last", std::to_string(first + size - 1)}});
  }
}

void ParseBlock2(FieldReader block, TRecipeManagement& recipe, ThreadPool* pool) {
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

// Takes block 1 from the file's frame: its length, then that many bytes,
// decoded in place. The bytes are the loader's own copy of the file, so no
// further copy is needed.
FieldReader TakeBlock1(FieldReader& file, std::span<std::uint8_t> bytes) {
  file.Expect({Field::kBlock1});
  const Bytes framed = file.Framed({Field::kBlock1});
  const std::span<std::uint8_t> coded =
      bytes.subspan(static_cast<std::size_t>(framed.data() - bytes.data()), framed.size());
  RciDecode(coded.data(), static_cast<std::int32_t>(coded.size()));
  return FieldReader(coded, file.OffsetOf(framed), Field::kBlock1);
}

// Most recipe files are smaller than this: the file route reads them whole,
// signature and all, in one call, and a larger one costs one more; the
// stream route reads this much first and grows from there.
constexpr std::size_t kFirstRead = 64 * 1024;

// The file's frame up to the length of block 2 (L1, block 1, L2), fewer
// bytes when the source ends first; `size` is how far the frame's fields may
// run: to the source's end, or to what was read when a read came back short
// (the file was cut meanwhile).
struct Frame {
  ByteBuffer bytes;
  std::size_t size = 0;
};

Frame ReadFrame(AfterSignature& source) {
  // A length that is missing or negative fails the parse that follows, on
  // the bytes that are there.
  std::array<std::uint8_t, rci::kLengthSize> l1_field{};
  std::uint64_t wanted = rci::kLengthSize;
  if (source.ReadAt(l1_field.data(), l1_field.size(), 0) == l1_field.size()) {
    const std::int32_t l1 = ByteReader(l1_field).GetLE32Signed();
    if (l1 >= 0) wanted += static_cast<std::uint64_t>(l1) + rci::kLengthSize;
  }
  Frame frame;
  const auto count = static_cast<std::size_t>(std::min(wanted, source.Size()));
  frame.bytes.Resize(count);
  const std::size_t got =
      source.ReadAt(reinterpret_cast<std::uint8_t*>(frame.bytes.Data()), count, 0);
  frame.bytes.Resize(got);
  frame.size = got < count ? got : static_cast<std::size_t>(source.Size());
  return frame;
}

// The identity of what a load used: the bytes after the signature up to the
// end of block 2 as if the file held no byte after any photograph's end, so
// that such bytes change nothing: block 2's length and each photograph's
// length are those of the bytes kept.
Uuid UsedBytesUuid(Bytes frame, const BlockReading& block2) {
  const Bytes rest = block2.Buffer();
  std::vector<std::array<std::uint8_t, rci::kLengthSize>> lengths;
  lengths.reserve(block2.Pictures().size() + 1);
  const auto length_of = [&lengths](std::size_t size) {
    auto& length = lengths.emplace_back();
    const auto value = static_cast<std::uint32_t>(size);
    for (std::size_t i = 0; i < length.size(); ++i)
      length[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return Bytes(length);
  };
  std::size_t used = rest.size();
  for (const auto& picture : block2.Pictures()) used += picture.kept.size();
  std::vector<Bytes> pieces = {frame.first(frame.size() - rci::kLengthSize), length_of(used)};
  std::size_t at = 0;
  for (const auto& picture : block2.Pictures()) {
    pieces.push_back(rest.subspan(at, picture.at - rci::kLengthSize - at));
    pieces.push_back(length_of(picture.kept.size()));
    pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(picture.kept.data()),
                        picture.kept.size());
    at = picture.at;
  }
  pieces.push_back(rest.subspan(at));
  return LoadedBytesUuid(pieces);
}

// Decodes and parses the two blocks in the bytes after the signature: the
// frame and block 1 whole, block 2 as its parse reaches it.
void LoadBlocks(AfterSignature& source, TRecipeManagement& recipe, ThreadPool* pool,
                LoadedUuidUse uuid_use) {
  Frame frame = ReadFrame(source);
  const std::span<std::uint8_t> view(reinterpret_cast<std::uint8_t*>(frame.bytes.Data()),
                                     frame.bytes.Size());
  FieldReader file(view, rci::kSignatureSize, Field::kFile, frame.size);
  ParseBlock1(TakeBlock1(file, view), recipe);
  file.Expect({Field::kBlock2});
  const std::size_t block2_frame = file.Offset();
  const std::size_t block2_size = file.FramedSize({Field::kBlock2});
  const std::size_t block2_start = block2_frame + rci::kLengthSize;
  BlockReading block2(source, block2_start - rci::kSignatureSize, block2_size, block2_frame);
  ParseBlock2(FieldReader(block2, block2_start, Field::kBlock2), recipe, pool);
  // Its bytes after the last field are part of what the load used.
  block2.FetchRest();
  if (uuid_use == LoadedUuidUse::kNeeded) recipe.LoadedUuid = UsedBytesUuid(view, block2);
}

// A read of the file failed at byte (from the file's start).
[[noreturn]] void RaiseReadError(std::uint64_t byte, const std::string& message) {
  throw EDamagedRecipe(Kind::kReadError, {{"byte", std::to_string(byte)}, {"message", message}});
}

// The bytes after the signature that the two blocks declare (L1, block 1,
// L2, block 2), read from a stream in order: each length, then what it
// frames, never more than the stream holds. A stream cannot skip what
// follows a photograph's end, so it is read with the rest. The buffer grows
// only by bytes that have arrived, at most doubling.
ByteBuffer ReadDeclaredBytes(std::istream& stream) {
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
  if (!take(rci::kLengthSize)) return bytes;
  const std::int64_t l1 = length_at(0);
  if (l1 < 0 || !take(static_cast<std::uint64_t>(l1) + rci::kLengthSize)) return bytes;
  const std::int64_t l2 = length_at(rci::kLengthSize + static_cast<std::size_t>(l1));
  if (l2 > 0) take(static_cast<std::uint64_t>(l2));
  return bytes;
}

// What a stream held.
class HeldBytes final : public AfterSignature {
 public:
  explicit HeldBytes(ByteBuffer bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.Size(); }
  std::size_t ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) override {
    if (offset >= bytes_.Size()) return 0;
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t done = std::min(count, bytes_.Size() - at);
    std::memcpy(buffer, bytes_.Data() + at, done);
    return done;
  }

 private:
  ByteBuffer bytes_;
};

// A file: what its first read found after the signature (`head`), and
// read(buffer, count, offset) for the rest, at offsets from the file's
// start.
template <class Read>
class FileBytes final : public AfterSignature {
 public:
  FileBytes(Read read, ByteBuffer head, std::uint64_t size)
      : read_(std::move(read)), head_(std::move(head)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) override {
    const std::size_t in_head = head_.Size() - rci::kSignatureSize;
    std::size_t done = 0;
    if (offset < in_head) {
      done = std::min(count, in_head - static_cast<std::size_t>(offset));
      std::memcpy(buffer, head_.Data() + rci::kSignatureSize + offset, done);
    }
    if (done < count)
      done += read_(buffer + done, count - done, rci::kSignatureSize + offset + done);
    return done;
  }

 private:
  Read read_;
  ByteBuffer head_;
  std::uint64_t size_;
};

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

bool TRecipeManagement::LoadFromFile(const std::string& path, LoadFailure* reason, ThreadPool* pool,
                                     LoadedUuidUse uuid_use) {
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
      reason, pool, uuid_use,
      [&](char* signature) {
        head.Resize(first);
        head.Resize(
            read_at(reinterpret_cast<std::uint8_t*>(head.Data()), first, 0, rci::kSignatureSize));
        const std::size_t got = std::min(head.Size(), rci::kSignatureSize);
        std::memcpy(signature, head.Data(), got);
        return got;
      },
      [&]() -> std::unique_ptr<AfterSignature> {
        const auto read = [&](std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
          return read_at(buffer, count, offset);
        };
        return std::make_unique<FileBytes<decltype(read)>>(
            read, std::move(head),
            file_size > rci::kSignatureSize ? file_size - rci::kSignatureSize : 0);
      });
}

bool TRecipeManagement::LoadFromStream(std::istream& stream, LoadFailure* reason) {
  if (Locked) throw ELock();
  return Load(
      reason, nullptr, LoadedUuidUse::kNeeded,
      [&](char* signature) {
        stream.read(signature, rci::kSignatureSize);
        return static_cast<std::size_t>(stream.gcount());
      },
      [&]() -> std::unique_ptr<AfterSignature> {
        return std::make_unique<HeldBytes>(ReadDeclaredBytes(stream));
      });
}

template <class ReadSignature, class ReadBlocks>
bool TRecipeManagement::Load(LoadFailure* reason, ThreadPool* pool, LoadedUuidUse uuid_use,
                             ReadSignature read_signature, ReadBlocks read_blocks) {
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
    LoadBlocks(*read_blocks(), *this, pool, uuid_use);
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
