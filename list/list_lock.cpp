#include "list/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "list/file_error.h"

namespace giftkeeper {

ListLock::~ListLock() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

bool ListLock::TryTake(int folder, const std::string& folderName) {
    if (descriptor_ >= 0) {
        return true;
    }
    // A descriptor of its own: the lock belongs to the open folder, not to a name for it.
    const int directory = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        throw FileError(folderName, errno);
    }
    if (flock(directory, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        close(directory);
        if (reason == EWOULDBLOCK) {
            return false;
        }
        throw FileError(folderName, reason);
    }
    descriptor_ = directory;
    return true;
}

}  // namespace giftkeeper
