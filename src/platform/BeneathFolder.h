#pragma once

#include <string>

namespace m2l {

// The rule for outputs under a chosen output folder (rci2prc -o FOLDER),
// where other users may have made folders and links: writing `path`, which
// names a file below `folder` (folder, "/", then the rest), must stay
// beneath `folder` and pass only through folders and links that the
// process's effective user or root owns, whatever the machine's
// fs.protected_symlinks says. Every component below `folder` is looked at
// in turn, each link followed (within the kernel's 40) only when so owned.
// The folder itself is the user's choice and is not judged.
//
// Returns why the write is refused (English, for the create error), or ""
// when it may go ahead: a folder or link that another user owns, a link
// that leads outside `folder`. A component that is not there yet ends the
// walk (the program makes it); other failures are left to the write, which
// meets them itself.
std::string WhyNotBeneath(const std::string& folder, const std::string& path);

// The reasons WhyNotBeneath gives.
extern const char* const kOtherUsersFolderOrLink;
extern const char* const kLinkLeavesFolder;

}  // namespace m2l
