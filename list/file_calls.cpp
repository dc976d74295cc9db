// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

Descriptor OpenFolder(int folder, const std::string& name, const std::string& message) {
    int descriptor;
    do {
        descriptor = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
        return Descriptor(descriptor);
    }
    if (errno != EACCES) {
        throw FileError(message, errno);
    }
    return OpenIn(folder, name, O_PATH | O_DIRECTORY, message);
}

std::string LinkTarget(int link, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(link, "", target.data(), target.size());
        if (length < 0) {
            throw FileError(name, errno);
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::pair<std::int64_t, std::int64_t> DataAround(int descriptor, std::int64_t offset,
                                                 std::int64_t length) {
    const off_t data = lseek(descriptor, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but hole up to the end. Anything else: the file system cannot tell,
        // and all of it is read.
        return errno == ENXIO ? std::pair{length, length} : std::pair{offset, length};
    }
    const off_t hole = lseek(descriptor, data, SEEK_HOLE);
    return {data, hole < 0 ? length : std::min<std::int64_t>(hole, length)};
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
