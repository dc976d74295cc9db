// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "list/file_calls.h"
#include "list/file_error.h"

namespace giftkeeper {

bool ListLock::TryTake(int folder, const std::string& folderName) {
    if (descriptor_.IsOpen()) {
        return true;
    }
    // A descriptor of its own: the lock belongs to the open folder, not to a name for it.
    Descriptor directory = OpenIn(folder, ".", O_RDONLY | O_DIRECTORY, folderName);
    if (flock(directory.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        throw FileError(folderName, errno);
    }
    descriptor_ = std::move(directory);
    return true;
}

}  // namespace giftkeeper
