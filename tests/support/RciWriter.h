#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recipe/RciFormat.h"

namespace m2l::test {

// Builds recipe files (.rci) from a description of every field, for tests
// and for the example generator. Strings and texts are raw bytes (Shift-JIS
// for real content). Every field the format makes conditional is written
// exactly when the file format says it is present, so a description of
// default values is a valid file; the optional "lie" and "cut" members make
// damaged variants.

// A length-framed field: its bytes, and optionally a length that is written
// in place of their true size.
struct RciFramed {
  RciFramed() = default;
  RciFramed(std::string bytes, std::optional<std::int32_t> length = std::nullopt)
      : Bytes(std::move(bytes)), Length(length) {}

  std::string Bytes;
  std::optional<std::int32_t> Length;
};

struct RciEntry {
  std::uint8_t Kind = rci::kKindMaterial;
  std::string Name;    // kind 1
  std::string Amount;  // kind 1
  std::string Title;   // kind 2
  RciFramed Names;     // kind 2: one condiment name a line
  RciFramed Amounts;   // kind 2: one amount a line
};

inline RciEntry Material(std::string name, std::string amount) {
  RciEntry e;
  e.Name = std::move(name);
  e.Amount = std::move(amount);
  return e;
}

inline RciEntry CondimentGroup(std::string title, RciFramed names, RciFramed amounts) {
  RciEntry e;
  e.Kind = rci::kKindCondimentGroup;
  e.Title = std::move(title);
  e.Names = std::move(names);
  e.Amounts = std::move(amounts);
  return e;
}

// An entry of a kind without fields.
inline RciEntry OtherEntry(std::uint8_t kind) {
  RciEntry e;
  e.Kind = kind;
  return e;
}

struct RciRecipe {
  // Before the blocks.
  std::string Signature{rci::kSignature};

  // Block 1.
  std::uint8_t Genre = 0;
  std::uint8_t ExtraByte = 0;
  std::string DishName;
  std::uint8_t AuthorFlag = 0;  // nonzero: the author name, and the author part of block 2
  std::string AuthorName;
  std::string CatchPhrase;
  std::uint8_t CostFlag = rci::kValueAbsent;  // the cost follows for every value but 1
  std::uint16_t Cost = 0;
  std::uint8_t CookingTimeIndex = 0;
  bool WriteExtensionLength = true;                  // false: block 1 ends after the index
  bool WriteExtension = true;                        // false: an extension length of 0
  std::uint8_t CookingTimeFlag = rci::kValueAbsent;  // minutes follow only for 0
  std::uint16_t CookingMinutes = 0;
  std::uint8_t CalorieFlag = rci::kValueAbsent;  // calories follow only for 0
  std::uint16_t Calories = 0;
  std::string ExtensionTail;                    // bytes after the extension's fields
  std::optional<std::int32_t> ExtensionLength;  // written in place of the true E
  std::optional<std::size_t> ExtensionCut;      // keep only this many extension bytes
  std::string Block1Tail;

  // Block 2.
  std::uint8_t Servings = 0;
  std::optional<std::int32_t> EntryCount;  // written in place of Entries.size()
  std::vector<RciEntry> Entries;
  std::optional<std::int32_t> StepCount;  // written in place of Steps.size()
  std::vector<RciFramed> Steps;
  std::uint8_t AdditionalFlag = 0;  // nonzero: Additional follows
  RciFramed Additional;
  std::uint8_t DishPhotoFlag = 0;  // nonzero: DishPhoto follows
  RciFramed DishPhoto;
  // Written only when AuthorFlag is nonzero.
  std::string AuthorDetail2;
  std::string AuthorDetail1;
  std::string AuthorDetail3;
  std::uint8_t AuthorPhotoFlag = 0;  // nonzero: AuthorPhoto follows
  RciFramed AuthorPhoto;
  std::string Block2Tail;

  // Block framing and coding.
  std::optional<std::size_t> Block1Cut;  // keep only this many decoded bytes of block 1
  std::optional<std::size_t> Block2Cut;
  std::optional<std::int32_t> Block1Length;  // written in place of the true L1
  std::optional<std::int32_t> Block2Length;
  bool CodeBlocks = true;              // false: the blocks are stored as they are, not coded
  std::string FileTail;                // bytes after block 2
  std::optional<std::size_t> FileCut;  // keep only this many bytes of the file
};

// The decoded bytes of each block, after any cut.
std::string BuildBlock1(const RciRecipe& recipe);
std::string BuildBlock2(const RciRecipe& recipe);

// The whole file: signature, then each block's length and its coded bytes.
std::string BuildRciFile(const RciRecipe& recipe);

// The decoded bytes of one material entry, its kind byte first.
std::string EntryBytes(const RciEntry& entry);

// The offset in the file at which block 2's length stands.
std::size_t Block2LengthOffset(const RciRecipe& recipe);

// Little-endian pieces, for descriptions that need raw bytes.
std::string LE16(std::uint16_t value);
std::string LE32(std::int32_t value);

}  // namespace m2l::test
