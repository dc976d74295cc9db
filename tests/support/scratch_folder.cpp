// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scratch_folder.h"

#include <unistd.h>

#include <climits>
#include <system_error>

namespace giftkeeper {

// Stops at the first step that fails and leaves ready_ false. previous_ and path_ are set only
// once their step has succeeded, which tells the destructor what to undo.
ScratchFolder::ScratchFolder(const std::filesystem::path& base) {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) {
        return;
    }
    previous_ = current;
    std::string pattern = (base / "giftkeeper-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path_ = pattern;
    ready_ = chdir(path_.c_str()) == 0;
}

ScratchFolder::~ScratchFolder() {
    // Leaves the folder before deleting it, so the process does not remain in a removed directory.
    if (!previous_.empty()) {
        [[maybe_unused]] const int back = chdir(previous_.c_str());
    }
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace giftkeeper
