// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/list_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "list/file_error.h"

namespace giftkeeper {

bool TryLockList(int descriptor, const std::string& name) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from byte 0 to any length the list will have
    if (fcntl(descriptor, F_OFD_SETLK, &lock) == 0) {
        return true;
    }
    const int error = errno;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
        // A file system without locks (some network ones): the list is used unlocked.
        return true;
    }
    if (error != EAGAIN && error != EACCES) {
        throw FileError(name, error);
    }
    // Every Giftkeeper takes a write lock. A read lock in the way is someone else's, and saying
    // that the list is open in another window would send the user looking for one.
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    if (fcntl(descriptor, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK) {
        throw FileError(name, "is locked for reading by another program");
    }
    return false;
}

}  // namespace giftkeeper
