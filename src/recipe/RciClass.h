#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "platform/StringList.h"
#include "recipe/LoadFailure.h"
#include "recipe/LoadedBytesUuid.h"
#include "recipe/Picture.h"
#include "recipe/RciSubclass.h"

namespace m2l {

// The author block of a recipe.
struct TMakerInfo {
  std::string Name;
  std::string Detail1;
  std::string Detail2;
  std::string Detail3;
  std::uint8_t HasPhoto = 0;
  Picture Photo;
};

// Whether a load works out the recipe's LoadedUuid, which hashes every byte
// the load used: a caller whose outputs never read it spares the hashing.
enum class LoadedUuidUse { kNeeded, kNotNeeded };

// One recipe. Strings are Shift-JIS bytes.
class TRecipeManagement : public TManagementObject {
 public:
  TRecipeManagement();
  ~TRecipeManagement() override;

  // Raises ELock when locked (after resetting the plain fields when only a
  // manager is locked); resets every field but the author block.
  void Clear();
  // Empties the author block; does not look at the lock.
  void ClearMaker();

  // Opens path and loads it. True when the recipe was loaded; false when the
  // file is not a recipe file or its contents cannot be loaded (reason, when
  // given, tells which, and for damaged contents what is broken and
  // where). Raises ELock when locked and EFOpenError when the file cannot be
  // opened or is not a regular file; the model is unchanged then. A long
  // file is read, and its long texts cut into lines, on the pool when one
  // is given.
  // With LoadedUuidUse::kNotNeeded the load leaves LoadedUuid zero.
  bool LoadFromFile(const std::string& path, LoadFailure* reason = nullptr,
                    ThreadPool* pool = nullptr, LoadedUuidUse uuid_use = LoadedUuidUse::kNeeded);
  // Loads from the stream's position to its end; as LoadFromFile.
  bool LoadFromStream(std::istream& stream, LoadFailure* reason = nullptr);

  std::string DishName;
  std::string CatchPhrase;
  std::uint8_t Genre = 0;
  std::uint8_t ExtraByte = 0;
  bool HasCost = false;
  std::uint16_t Cost = 0;
  bool CookingTimeInMinutes = false;
  bool HasCookingTime = false;
  std::uint16_t CookingTime = 0;
  std::uint8_t Servings = 0;
  TMakerInfo Maker;
  std::uint8_t HasMaker = 0;
  StringList AdditionalInfo;
  // Steps is declared before Materials so that destruction frees Materials
  // first and then Steps, the order in which their last codes reach a
  // bound handler.
  TMethodManagement Steps;
  TMaterialManagement Materials;
  std::string ExtraText;
  std::uint8_t HasDishPhoto = 0;
  Picture DishPhoto;
  Picture ExtraPicture;
  bool HasCalories = false;
  std::uint16_t Calories = 0;
  // What the last successful load used (LoadedBytesUuid): the bytes after
  // the signature that the two blocks declare, decoded, less what follows
  // the end of each photograph. All zero before a load, after a failed one
  // and after one that did not need it. Outputs that need the input's
  // identity take it from here, so no input is ever read twice.
  Uuid LoadedUuid{};

 private:
  // The load after the lock check: Clear, ClearMaker, then under the
  // loader's guard the signature and the bytes of the two blocks.
  template <class ReadSignature, class ReadBlocks>
  bool Load(LoadFailure* reason, ThreadPool* pool, LoadedUuidUse uuid_use,
            ReadSignature read_signature, ReadBlocks read_blocks);
};

}  // namespace m2l
