/*
 * Turns an RciRecipe into the bytes of an .rci file by appending field after field to a string.
 * BuildRciFile writes the signature, then hands the plain blocks from BuildBlock1 and BuildBlock2
 * to PutBlock, which frames and codes them. Cuts to the extension or a block happen before its
 * length is taken, so a cut alone leaves the framing consistent, and only an explicit length makes
 * it lie. Nothing is kept between calls.
 */
#include "tests/support/RciWriter.h"

#include <stdexcept>

#include "platform/ByteOrder.h"
#include "recipe/RciClassDLL.h"

namespace m2l::test {

namespace {

void PutString(std::string& out, const std::string& value) {
  // The size is stored in a single byte, so an over-long string raises instead of being written.
  if (value.size() > rci::kMaxStringBytes) throw std::length_error("recipe string too long");
  out += static_cast<char>(value.size());
  out += value;
}

void PutFramed(std::string& out, const RciFramed& field) {
  // A given Length replaces only the number: 25 bytes with Length 100 give 64 00 00 00, then all
  // 25 bytes.
  out += LE32(field.Length.value_or(static_cast<std::int32_t>(field.Bytes.size())));
  out += field.Bytes;
}

std::string Cut(std::string bytes, const std::optional<std::size_t>& cut) {
  if (cut && *cut < bytes.size()) bytes.resize(*cut);
  return bytes;
}

std::string Extension(const RciRecipe& r) {
  std::string out;
  out += static_cast<char>(r.CookingTimeFlag);
  if (r.CookingTimeFlag == rci::kValueFollows) out += LE16(r.CookingMinutes);
  out += static_cast<char>(r.CalorieFlag);
  if (r.CalorieFlag == rci::kValueFollows) out += LE16(r.Calories);
  out += r.ExtensionTail;
  return Cut(std::move(out), r.ExtensionCut);
}

void PutBlock(std::string& out, std::string block, const std::optional<std::int32_t>& length,
              bool code) {
  out += LE32(length.value_or(static_cast<std::int32_t>(block.size())));
  // RciDecode runs over the plain bytes to code them, which relies on the transformation undoing
  // itself. It works in place on the by-value copy, after the length was written.
  if (code)
    RciDecode(reinterpret_cast<std::uint8_t*>(block.data()),
              static_cast<std::int32_t>(block.size()));
  out += block;
}

}  // namespace

std::string LE16(std::uint16_t value) {
  std::string out;
  AppendLE16(out, value);
  return out;
}

std::string LE32(std::int32_t value) {
  std::string out;
  AppendLE32(out, static_cast<std::uint32_t>(value));
  return out;
}

std::string BuildBlock1(const RciRecipe& r) {
  std::string out;
  out += static_cast<char>(r.Genre);
  out += static_cast<char>(r.ExtraByte);
  PutString(out, r.DishName);
  out += static_cast<char>(r.AuthorFlag);
  if (r.AuthorFlag != 0) PutString(out, r.AuthorName);
  PutString(out, r.CatchPhrase);
  out += static_cast<char>(r.CostFlag);
  // The cost is left out for one flag value only, while the extension's minutes and calories are
  // written for one value only, so a flag of 7 brings a cost but no minutes.
  if (r.CostFlag != rci::kValueAbsent) out += LE16(r.Cost);
  out += static_cast<char>(r.CookingTimeIndex);
  if (r.WriteExtensionLength) {
    // An omitted extension still gets its length field, 0 unless ExtensionLength overrides it.
    const std::string extension = r.WriteExtension ? Extension(r) : std::string();
    PutFramed(out, {extension, r.ExtensionLength});
  }
  out += r.Block1Tail;
  return Cut(std::move(out), r.Block1Cut);
}

std::string EntryBytes(const RciEntry& entry) {
  std::string out(1, static_cast<char>(entry.Kind));
  if (entry.Kind == rci::kKindMaterial) {
    PutString(out, entry.Name);
    PutString(out, entry.Amount);
  } else if (entry.Kind == rci::kKindCondimentGroup) {
    PutString(out, entry.Title);
    PutFramed(out, entry.Names);
    PutFramed(out, entry.Amounts);
  }
  return out;
}

std::string BuildBlock2(const RciRecipe& r) {
  std::string out;
  out += static_cast<char>(r.Servings);
  out += LE32(r.EntryCount.value_or(static_cast<std::int32_t>(r.Entries.size())));
  for (const RciEntry& entry : r.Entries) out += EntryBytes(entry);
  out += LE32(r.StepCount.value_or(static_cast<std::int32_t>(r.Steps.size())));
  for (const RciFramed& step : r.Steps) PutFramed(out, step);
  out += static_cast<char>(r.AdditionalFlag);
  if (r.AdditionalFlag != 0) PutFramed(out, r.Additional);
  out += static_cast<char>(r.DishPhotoFlag);
  if (r.DishPhotoFlag != 0) PutFramed(out, r.DishPhoto);
  // Block 2 holds no author flag of its own; the one written in block 1 decides, so both blocks
  // must come from the same recipe.
  if (r.AuthorFlag != 0) {
    PutString(out, r.AuthorDetail2);
    PutString(out, r.AuthorDetail1);
    PutString(out, r.AuthorDetail3);
    out += static_cast<char>(r.AuthorPhotoFlag);
    if (r.AuthorPhotoFlag != 0) PutFramed(out, r.AuthorPhoto);
  }
  out += r.Block2Tail;
  return Cut(std::move(out), r.Block2Cut);
}

std::string BuildRciFile(const RciRecipe& r) {
  std::string out = r.Signature;
  PutBlock(out, BuildBlock1(r), r.Block1Length, r.CodeBlocks);
  PutBlock(out, BuildBlock2(r), r.Block2Length, r.CodeBlocks);
  out += r.FileTail;
  // This cut follows the framing, so the block lengths still count the bytes it removes.
  return Cut(std::move(out), r.FileCut);
}

std::size_t Block2LengthOffset(const RciRecipe& r) {
  // Takes the real size of block 1 after its cut, not Block1Length, so the offset holds even when
  // the declared length lies.
  return r.Signature.size() + rci::kLengthSize + BuildBlock1(r).size();
}

}  // namespace m2l::test
