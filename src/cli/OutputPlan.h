#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

namespace m2l {

// How an input of a batch takes part: it starts a chain of inputs whose
// outputs are one file, follows in one, or is dropped as a repeat of a later
// input of its chain.
enum class OutputRole : std::uint8_t { kFirst, kFollower, kDropped };

// The end of a chain in OutputPlan::next.
inline constexpr std::uint32_t kEndOfChain = UINT32_MAX;

// For each input its role and the next input of its chain. A chain is
// converted by one worker, in input order, so the last input that converts
// wins as it would one after another.
struct OutputPlan {
  std::vector<OutputRole> roles;
  std::vector<std::uint32_t> next;
};

// Which file a path reaches: device and inode (the same for every name of
// the file), or the path itself when it cannot be looked at (it then fails
// the same way each time).
struct InputIdentity {
  std::optional<FileId> file;
  std::string path;  // only when file is unknown

  static InputIdentity Of(const std::string& path);
  bool operator==(const InputIdentity&) const = default;
};

// Plans `count` inputs. output_key(i) names the file that input i's output
// reaches (two spellings of one file must give one key); it is called once
// for every input and again for the inputs whose keys' hashes meet, so only
// about 16 bytes are kept per input. input_identity(i) is asked only within
// chains: an input reached twice in one chain is converted once, at its last
// place, which leaves the same output.
OutputPlan PlanOutputs(std::size_t count,
                       const std::function<std::string(std::uint32_t)>& output_key,
                       const std::function<InputIdentity(std::uint32_t)>& input_identity);

// The key of an output path: the TargetKey of the file the writer will
// reach through it (ResolveOutputTarget: links at its name followed as the
// writer follows them, dangling ones included), so that two spellings of one
// file compare equal.
class OutputKeys {
 public:
  std::string Key(const std::string& output);

 private:
  TargetKeys keys_;
};

}  // namespace m2l
