#pragma once

#include <string>

#include "platform/OwnedHandles.h"
#include "platform/SafeFile.h"

namespace m2l {

// The output folder of a run (rci2prc -o FOLDER), where other users may
// make folders and links, opened once. Every output below it is resolved
// from that descriptor, one component at a time, each folder and link
// opened without following it and judged on what was opened, so that no
// one can swap a folder for a link between the look and the write.
//
// The rule: writing a file below the folder must stay beneath it and pass
// only through folders and links that the process's effective user or root
// owns, whatever the machine's fs.protected_symlinks says. A link so owned
// is followed by hand (within the kernel's 40), also at the file's name;
// in a sticky folder that everyone may write, as the kernel follows one,
// only when it is the user's or the folder owner's. The folder itself is
// the user's choice and is not judged.
class BeneathFolder {
 public:
  // Opens folder, following a link there. When it cannot be opened, every
  // Resolve gives that failure as its refusal.
  explicit BeneathFolder(const std::string& folder);

  // Where writing `path` lands: path is the folder as given, "/" when it
  // has none at its end, then the rest. The output's own folders that are
  // not there are made (mkdirat, 0777 less the umask); those a link leads
  // to are not. The target holds its folder open for WriteFileReplacing,
  // unless refused: by a folder or link that another user owns, a link that
  // leads outside the folder or into a folder that is not there, links
  // that loop, a target that is a folder or no regular file, or a failure
  // to open or make a folder on the way.
  OutputTarget Resolve(const std::string& path) const;

 private:
  std::string prefix_;  // the folder with a final "/"
  FileDescriptor folder_;
  int open_error_ = 0;  // why folder_ is not open
  std::string real_;    // its absolute name, links resolved: for absolute links
};

// The reasons the resolver gives for the rule.
extern const char* const kOtherUsersFolderOrLink;
extern const char* const kLinkLeavesFolder;

}  // namespace m2l
