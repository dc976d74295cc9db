// SPDX-License-Identifier: GPL-3.0-or-later
// One program per list. A second Giftkeeper on the same list would, after the first one's
// Delete, go on writing into a file that no longer has a name, and lose its edits; so the
// program holds an exclusive lock on the folder the list lives in for the whole run: the
// working directory, or the folder of the file that the list's symlink leads to, so that a
// list reached from two folders is still one program's. The lock covers the list across the
// reopening that a Delete makes, and creates no file of its own. The kernel drops it when the
// process ends, however it ends, so a crash never blocks a start.
#pragma once

#include <string>

#include "list/descriptor.h"

namespace giftkeeper {

class ListLock {
  public:
    ListLock() = default;
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    // Takes the lock on the open folder `folder`; false when another program holds it. Any
    // other failure throws FileError naming `folderName`.
    bool TryTake(int folder, const std::string& folderName);

  private:
    Descriptor descriptor_;
};

}  // namespace giftkeeper
