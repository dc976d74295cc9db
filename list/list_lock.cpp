#include "list/list_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {

ListLock::~ListLock() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

bool ListLock::TryTake() {
    if (descriptor_ >= 0) {
        return true;
    }
    const int directory = OpenWorkingDirectory();
    if (flock(directory, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        close(directory);
        if (reason == EWOULDBLOCK) {
            return false;
        }
        throw FileError(WorkingDirectoryName(), reason);
    }
    descriptor_ = directory;
    return true;
}

}  // namespace giftkeeper
