// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "list/file_error.h"

namespace giftkeeper {

Descriptor OpenIn(int folder, const std::string& name, int flags, const std::string& message,
                  mode_t mode) {
    int descriptor;
    do {
        descriptor = openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        throw FileError(message, errno);
    }
    return Descriptor(descriptor);
}

Descriptor Duplicate(int descriptor, const std::string& name) {
    Descriptor duplicate(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!duplicate.IsOpen()) {
        throw FileError(name, errno);
    }
    return duplicate;
}

struct stat StatusOf(int descriptor, const std::string& name) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        throw FileError(name, errno);
    }
    return status;
}

std::size_t ReadAt(int descriptor, const std::string& name, std::int64_t offset,
                   unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            pread(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError(name, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void WriteAt(int descriptor, const std::string& name, std::int64_t offset,
             const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            pwrite(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            throw FileError(name, errno);
        }
        if (put == 0) {
            throw FileError(name, EIO);
        }
        done += static_cast<std::size_t>(put);
    }
}

void SyncFile(int descriptor, const std::string& name) {
    if (fsync(descriptor) != 0) {
        throw FileError(name, errno);
    }
}

void SyncData(int descriptor, const std::string& name) {
    if (fdatasync(descriptor) != 0) {
        throw FileError(name, errno);
    }
}

void CloseFile(Descriptor& descriptor, const std::string& name) {
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (close(descriptor.Release()) != 0 && errno != EINTR) {
        throw FileError(name, errno);
    }
}

}  // namespace giftkeeper
