// SPDX-License-Identifier: GPL-3.0-or-later
// One program per list. A second Giftkeeper on the same list would, after the first one's
// Delete, go on writing into a file that no longer has a name, and lose its edits; and two
// windows on one file overwrite each other's saves. So the program holds a write lock on the
// list file itself for the whole run: an open-file-description lock (F_OFD_SETLK) on the
// descriptor that reads and writes the list. It belongs to the file, however it is reached
// (symlink, hard link, bind mount, another spelling), only someone who may write the list can
// hold it, and two lists in one folder are locked apart. A Delete takes it on the working copy
// before that becomes the list. The kernel drops it when the process ends, however it ends, so
// a crash never blocks a start.
#pragma once

#include <string>

namespace giftkeeper {

// Takes the write lock on all of the list open for reading and writing as `descriptor`; false
// when another program holds a lock on it. Taking it again on the same open file is a no-op.
// On a file system that has no locks, nothing is locked and it gives true. Any other failure
// throws FileError naming `name`; a read lock held by a program that is no Giftkeeper is one.
bool TryLockList(int descriptor, const std::string& name);

}  // namespace giftkeeper
