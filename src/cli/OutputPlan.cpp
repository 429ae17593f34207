#include "cli/OutputPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Paths.h"

namespace m2l {
namespace {

// Of inputs that share one output, given in input order, the first owns it;
// a later one that is the same file is a repeat, any other is refused.
void Share(const std::vector<std::uint32_t>& members,
           const std::function<InputIdentity(std::uint32_t)>& input_identity, OutputPlan& plan) {
  const std::uint32_t owner = members.front();
  const InputIdentity owner_identity = input_identity(owner);
  for (std::size_t k = 1; k < members.size(); ++k) {
    const std::uint32_t i = members[k];
    plan.roles[i] =
        input_identity(i) == owner_identity ? OutputRole::kRepeat : OutputRole::kRefused;
    plan.owner[i] = owner;
  }
}

}  // namespace

InputIdentity InputIdentity::Of(const std::string& path) {
  InputIdentity identity;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    identity.file = FileId::Of(info);
  } else {
    identity.path = path;
  }
  return identity;
}

OutputPlan PlanOutputs(std::size_t count,
                       const std::function<std::string(std::uint32_t)>& output_key,
                       const std::function<InputIdentity(std::uint32_t)>& input_identity) {
  std::vector<std::size_t> key_hashes(count < 2 ? 0 : count);
  for (std::uint32_t i = 0; i < key_hashes.size(); ++i) {
    key_hashes[i] = OutputKeyHash(output_key(i));
  }
  if (count < 2) {
    OutputPlan plan;
    plan.roles.assign(count, OutputRole::kOwner);
    plan.owner.assign(count, kNoOwner);
    return plan;
  }
  return PlanOutputs(std::move(key_hashes), output_key, input_identity);
}

OutputPlan PlanOutputs(std::vector<std::size_t> key_hashes,
                       const std::function<std::string(std::uint32_t)>& output_key,
                       const std::function<InputIdentity(std::uint32_t)>& input_identity) {
  const std::size_t count = key_hashes.size();
  OutputPlan plan;
  plan.roles.assign(count, OutputRole::kOwner);
  plan.owner.assign(count, kNoOwner);
  if (count < 2) return plan;

  // Group the inputs by output: sort by a hash of the key, and compare the
  // keys themselves only within runs of equal hashes.
  std::vector<std::pair<std::size_t, std::uint32_t>> hashed(count);
  for (std::uint32_t i = 0; i < count; ++i) hashed[i] = {key_hashes[i], i};
  key_hashes = {};
  std::sort(hashed.begin(), hashed.end());
  for (std::size_t begin = 0; begin < count;) {
    std::size_t end = begin + 1;
    while (end < count && hashed[end].first == hashed[begin].first) ++end;
    if (end - begin > 1) {
      std::vector<std::pair<std::string, std::uint32_t>> run;
      for (std::size_t k = begin; k < end; ++k) {
        run.emplace_back(output_key(hashed[k].second), hashed[k].second);
      }
      std::sort(run.begin(), run.end());
      for (std::size_t a = 0; a < run.size();) {
        std::size_t b = a + 1;
        while (b < run.size() && run[b].first == run[a].first) ++b;
        if (b - a > 1) {
          std::vector<std::uint32_t> members;
          for (std::size_t k = a; k < b; ++k) members.push_back(run[k].second);
          Share(members, input_identity, plan);
        }
        a = b;
      }
    }
    begin = end;
  }
  return plan;
}

std::string OutputKeys::Key(const std::string& output, std::string* refusal) {
  if (refusal != nullptr) refusal->clear();
  std::string folder = ContainingFolder(output);
  if (!folder_known_ || folder != folder_) {
    // A name in a folder that does not exist, or below a file, cannot be
    // looked at (ENOENT or ENOTDIR): the resolver would give the name
    // itself, refused or not, so the key is the name's. Any other failure
    // (a folder that may not be searched) is left to the resolver.
    struct stat info {};
    folder_missing_ = ::stat(folder.c_str(), &info) != 0 ? errno == ENOENT || errno == ENOTDIR
                                                         : !S_ISDIR(info.st_mode);
    folder_ = std::move(folder);
    folder_known_ = true;
  }
  if (folder_missing_) return keys_.Key(output);
  // Where the writer will put it, through the writer's own resolver; an
  // output it refuses fails the same way whenever it comes.
  const OutputTarget target = ResolveOutputTarget(output);
  if (refusal != nullptr && target.into_missing_folder) *refusal = target.refusal;
  return keys_.Key(target.refusal.empty() ? target.path : output);
}

}  // namespace m2l
