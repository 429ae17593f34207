#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

namespace m2l {

// How an input of a batch takes part: it owns its output (the first input,
// in input order, whose output is that file), is dropped as a repeat of the
// owner (the same file reached again for the same output), or is refused
// (another file whose output is the owner's).
enum class OutputRole : std::uint8_t { kOwner, kRepeat, kRefused };

// OutputPlan::owner of an input that owns its output.
inline constexpr std::uint32_t kNoOwner = UINT32_MAX;

// For each input its role and, for a repeat or a refused input, the input
// that owns its output. Decided before any file is loaded, so the same
// inputs get the same answer at any number of jobs, even when the owner
// turns out damaged.
struct OutputPlan {
  std::vector<OutputRole> roles;
  std::vector<std::uint32_t> owner;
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
// about 16 bytes are kept per input. input_identity(i) is asked only of
// inputs that share an output.
OutputPlan PlanOutputs(std::size_t count,
                       const std::function<std::string(std::uint32_t)>& output_key,
                       const std::function<InputIdentity(std::uint32_t)>& input_identity);

// The hash of an output key, as PlanOutputs groups by it.
inline std::size_t OutputKeyHash(const std::string& key) { return std::hash<std::string>{}(key); }

// As above, with OutputKeyHash(output_key(i)) given as key_hashes[i] (worked
// out beforehand, on many threads for a large run): output_key is then
// called only for the inputs whose hashes meet.
OutputPlan PlanOutputs(std::vector<std::size_t> key_hashes,
                       const std::function<std::string(std::uint32_t)>& output_key,
                       const std::function<InputIdentity(std::uint32_t)>& input_identity);

// The key of an output path: the TargetKey of the file the writer will
// reach through it (ResolveOutputTarget: links at its name followed as the
// writer follows them, dangling ones included), so that two spellings of one
// file compare equal. Consecutive outputs mostly share their folder, whose
// answers are kept: when the folder is not there (a run into a new -o DIR),
// nothing can be at any name in it, so its outputs are not looked at one by
// one. One object per thread.
class OutputKeys {
 public:
  // With refusal given, it is set to the resolver's refusal when the output
  // is a link into a folder that is not there (see OutputTarget), else
  // cleared.
  std::string Key(const std::string& output, std::string* refusal = nullptr);

 private:
  TargetKeys keys_;
  std::string folder_;
  bool folder_known_ = false;
  bool folder_missing_ = false;
};

}  // namespace m2l
