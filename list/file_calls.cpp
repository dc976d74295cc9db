// SPDX-License-Identifier: GPL-3.0-or-later
// The list layer's one boundary with the system, as a table of calls: whatever the layer does to
// a file, it does through one of these, and a test that fails a call fails one of these.
#include "list/file_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "list/file_error.h"

namespace giftkeeper {
namespace {

// Makes `call` again for as long as a signal cuts it short; gives its last result.
template <typename Call>
auto Retried(Call call) {
    // The call is made afresh on each round, so it must be harmless to repeat, and it must report
    // failure as a negative result with errno set.
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) {
            return result;
        }
    }
}

// For calls whose result says no more than success or failure. Nothing runs between the last
// attempt and the throw that could change errno.
template <typename Call>
void Checked(Call call, const std::string& name) {
    if (Retried(call) < 0) {
        throw FileError(name, errno);
    }
}

bool NoAttributes(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Calls `call` (a list or a get, with a null buffer to ask the size) until its result fits.
template <typename Call>
std::vector<char> ReadGrowing(Call call, const std::string& name) {
    std::vector<char> buffer;
    // The list or value can change between the two calls. If 40 bytes were announced and 52 are
    // there by the second call, that call fails with ERANGE and the size is asked again; if it
    // shrank, the buffer is cut to what arrived.
    for (;;) {
        const ssize_t size = Retried([&] { return call(nullptr, 0); });
        if (size < 0) {
            throw FileError(name, errno);
        }
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = Retried([&] { return call(buffer.data(), buffer.size()); });
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            throw FileError(name, errno);
        }
    }
}

}  // namespace

// Also the destructor's way to close, so an error from close is dropped; CloseFile is the call
// that reports it. Passing the number already held would close it and then keep it.
void Descriptor::Reset(int descriptor) {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    descriptor_ = descriptor;
}

Descriptor OpenIn(int folder, const std::string& name, int flags, const std::string& message,
                  mode_t mode) {
    // O_CLOEXEC keeps the descriptor from programs this process may start. `mode` counts when the
    // flags can create a file, and the umask still takes bits from it. Errors carry `message`,
    // because `name` may be relative to `folder`.
    const int descriptor =
        Retried([&] { return openat(folder, name.c_str(), flags | O_CLOEXEC, mode); });
    if (descriptor < 0) {
        throw FileError(message, errno);
    }
    return Descriptor(descriptor);
}

Descriptor OpenFolder(int folder, const std::string& name, const std::string& message) {
    const int descriptor =
        Retried([&] { return openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor >= 0) {
        return Descriptor(descriptor);
    }
    // Reading a folder needs read permission, but looking up names in it needs search permission
    // alone. A folder with mode 0311, for example, refuses its owner the first open with EACCES,
    // yet opens with O_PATH. Such a descriptor serves the calls that take a folder and a name, but
    // cannot be listed or synced; IsLookupOnly recognises it.
    if (errno != EACCES) {
        throw FileError(message, errno);
    }
    return OpenIn(folder, name, O_PATH | O_DIRECTORY, message);
}

Descriptor Duplicate(int descriptor, const std::string& name) {
    // The 0 is the lowest number the new descriptor may get. Both descriptors share one open file,
    // and with it the position and any F_OFD lock, but each is closed on its own.
    Descriptor duplicate(Retried([&] { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }));
    if (!duplicate.IsOpen()) {
        throw FileError(name, errno);
    }
    return duplicate;
}

bool IsLookupOnly(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_PATH);
}

struct stat StatusOf(int descriptor, const std::string& name) {
    struct stat status;
    Checked([&] { return fstat(descriptor, &status); }, name);
    return status;
}

std::optional<struct stat> StatusAt(int folder, const std::string& name,
                                    const std::string& message) {
    struct stat status;
    // A symbolic link is described itself, not its target, so a dangling link still has a status
    // and nothing is returned just when the name is missing.
    if (Retried([&] { return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw FileError(message, errno);
    }
    return status;
}

long FileSystemKind(int descriptor, const std::string& name) {
    struct statfs system;
    Checked([&] { return fstatfs(descriptor, &system); }, name);
    return static_cast<long>(system.f_type);
}

std::string LinkTarget(int link, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        // The empty path makes `link` itself the link to read, so it must have been opened with
        // O_PATH and O_NOFOLLOW.
        const ssize_t length =
            Retried([&] { return readlinkat(link, "", target.data(), target.size()); });
        if (length < 0) {
            throw FileError(name, errno);
        }
        // readlinkat cuts a long target without an error and adds no terminator, so a full buffer
        // may hold a cut one. A 256-byte target fills the first buffer, which is doubled to 512
        // and read again, and then fits.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::vector<std::string> FolderEntries(int folder, const std::string& folderName) {
    // A duplicate shares the folder's reading position, so the listing starts from the top.
    Descriptor duplicate = Duplicate(folder, folderName);
    std::unique_ptr<DIR, int (*)(DIR*)> directory(fdopendir(duplicate.Get()), closedir);
    if (!directory) {
        throw FileError(folderName, errno);
    }
    // The listing closes it from here on.
    duplicate.Release();
    rewinddir(directory.get());
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; errno, cleared beforehand, is what
    // tells them apart.
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
        // The entries "." and ".." are among the names, and the order is the file system's own.
        names.emplace_back(entry->d_name);
    }
    if (errno != 0) {
        throw FileError(folderName, errno);
    }
    return names;
}

std::optional<std::string> WorkingDirectoryPath() {
    char path[PATH_MAX];
    // Fails when the folder has been removed or its path does not fit PATH_MAX; the caller gets
    // nothing instead of an exception.
    if (!getcwd(path, sizeof path)) {
        return std::nullopt;
    }
    return std::string(path);
}

uid_t EffectiveUser() {
    return geteuid();
}

long PageBytes() {
    static const long pageBytes = sysconf(_SC_PAGESIZE);
    return pageBytes;
}

std::pair<std::int64_t, std::int64_t> DataAround(int descriptor, std::int64_t offset,
                                                 std::int64_t length) {
    // The result is the start and end of the next stretch of data from `offset` on. In a file of
    // 10000 bytes with data at 4096 to 8191, offset 0 gives {4096, 8192} and offset 8192 gives the
    // empty {10000, 10000}. lseek moves the descriptor's position, which ReadNext and WriteNext
    // depend on, while ReadAt and WriteAt do not.
    const off_t data = lseek(descriptor, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but hole up to the end. Anything else: the file system cannot tell,
        // and all of it is read.
        return errno == ENXIO ? std::pair{length, length} : std::pair{offset, length};
    }
    const off_t hole = lseek(descriptor, data, SEEK_HOLE);
    // The end of a file counts as a hole, so data reaching the end stops there; the minimum keeps
    // a file that has grown meanwhile within `length`.
    return {data, hole < 0 ? length : std::min<std::int64_t>(hole, length)};
}

std::size_t ReadAt(int descriptor, const std::string& name, std::int64_t offset,
                   unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    // pread may deliver less than asked before the end, so a short result counts as the end only
    // once a read gives 0. Asking 100 bytes at offset 950 of a 1000-byte file reads 50, then 0,
    // and returns 50.
    while (done < size) {
        const ssize_t got = Retried([&] {
            return pread(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        });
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
        const ssize_t put = Retried([&] {
            return pwrite(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        });
        if (put < 0) {
            throw FileError(name, errno);
        }
        // Zero bytes taken sets no errno and would keep the loop going for ever, so it is reported
        // as an I/O error. Bytes written by earlier rounds stay in the file.
        if (put == 0) {
            throw FileError(name, EIO);
        }
        done += static_cast<std::size_t>(put);
    }
}

std::size_t ReadNext(int descriptor, const std::string& name, unsigned char* data,
                     std::size_t size) {
    // One read and no loop: a pipe or terminal may give fewer bytes than asked while more are to
    // come, so for a nonzero `size` just 0 means the end.
    const ssize_t got = Retried([&] { return read(descriptor, data, size); });
    if (got < 0) {
        throw FileError(name, errno);
    }
    return static_cast<std::size_t>(got);
}

void WriteNext(int descriptor, const std::string& name, const unsigned char* data,
               std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Writes at the descriptor's own position, which also works for pipes, where pwrite fails.
        // A pipe may take part of the data, hence the loop.
        const ssize_t put = Retried([&] { return write(descriptor, data + done, size - done); });
        if (put < 0) {
            throw FileError(name, errno);
        }
        if (put == 0) {
            throw FileError(name, EIO);
        }
        done += static_cast<std::size_t>(put);
    }
}

void PutBackQuietly(int descriptor, std::int64_t offset, const unsigned char* data,
                    std::size_t size, std::int64_t length) noexcept {
    // The bytes go back before the length is set, so anything put past `length` is cut off again.
    // Failures are dropped and errno may change, so a caller must save an error it still wants to
    // report.
    if (size > 0) {
        Retried([&] { return pwrite(descriptor, data, size, static_cast<off_t>(offset)); });
    }
    Retried([&] { return ftruncate(descriptor, static_cast<off_t>(length)); });
}

void SetLength(int descriptor, const std::string& name, std::int64_t length) {
    Checked([&] { return ftruncate(descriptor, static_cast<off_t>(length)); }, name);
}

std::optional<std::size_t> CopyInKernel(int from, std::int64_t fromOffset, int to,
                                        std::int64_t toOffset, std::size_t size,
                                        const std::string& name) {
    // Given offsets of its own, the kernel leaves both descriptors' positions alone. The count
    // returned may be less than `size`, and is 0 at the end of the source, so the caller has to go
    // on from there.
    off_t in = static_cast<off_t>(fromOffset);
    off_t out = static_cast<off_t>(toOffset);
    const ssize_t copied = Retried([&] { return copy_file_range(from, &in, to, &out, size, 0); });
    if (copied >= 0) {
        return static_cast<std::size_t>(copied);
    }
    // These errors mean that the kernel will not copy between these two files, not that the data
    // is bad; nothing is returned, so that the caller can copy by reading and writing.
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
        return std::nullopt;
    }
    throw FileError(name, errno);
}

void SyncFile(int descriptor, const std::string& name) {
    Checked([&] { return fsync(descriptor); }, name);
}

void SyncData(int descriptor, const std::string& name) {
    // Flushes the data and what is needed to read it back, such as a new length, but may leave out
    // the times that SyncFile also flushes.
    Checked([&] { return fdatasync(descriptor); }, name);
}

// The Descriptor is emptied before close runs, so its destructor cannot later close a number that
// the system has given to another file. Some file systems report a failed write no earlier than
// here.
void CloseFile(Descriptor& descriptor, const std::string& name) {
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (close(descriptor.Release()) != 0 && errno != EINTR) {
        throw FileError(name, errno);
    }
}

void ChangeOwner(int descriptor, const std::string& name, uid_t owner, gid_t group) {
    // Changing the owner can clear the set-user-ID and set-group-ID bits, so a mode containing
    // them must be set after this.
    Checked([&] { return fchown(descriptor, owner, group); }, name);
}

void ChangeMode(int descriptor, const std::string& name, mode_t mode) {
    Checked([&] { return fchmod(descriptor, mode); }, name);
}

std::vector<char> AttributeNames(int descriptor, const std::string& name) {
    // This probe singles out file systems without attributes, which give an empty list; another
    // failure comes up again in ReadGrowing and is thrown there. The names come back to back, each
    // ended by a zero byte.
    if (Retried([&] { return flistxattr(descriptor, nullptr, 0); }) < 0 && NoAttributes(errno)) {
        return {};
    }
    return ReadGrowing(
        [&](char* buffer, std::size_t size) { return flistxattr(descriptor, buffer, size); }, name);
}

std::vector<char> AttributeValue(int descriptor, const std::string& attribute,
                                 const std::string& name) {
    return ReadGrowing(
        [&](char* buffer, std::size_t size) {
            return fgetxattr(descriptor, attribute.c_str(), buffer, size);
        },
        name);
}

void SetAttribute(int descriptor, const std::string& attribute, const std::vector<char>& value,
                  const std::string& name) {
    Checked([&] { return fsetxattr(descriptor, attribute.c_str(), value.data(), value.size(), 0); },
            name);
}

void RemoveAttribute(int descriptor, const std::string& attribute, const std::string& name) {
    // The aim is that the attribute is absent, so one already missing, or a file system without
    // attributes, counts as success.
    if (Retried([&] { return fremovexattr(descriptor, attribute.c_str()); }) != 0 &&
        errno != ENODATA && !NoAttributes(errno)) {
        throw FileError(name, errno);
    }
}

void RenameIn(int folder, const std::string& from, const std::string& to,
              const std::string& message) {
    // An existing file called `to` is replaced in one step: another process sees the old file or
    // the new one under that name, never neither.
    Checked([&] { return renameat(folder, from.c_str(), folder, to.c_str()); }, message);
}

bool RenameIfFree(int folder, const std::string& from, const std::string& to,
                  const std::string& message) {
    // RENAME_NOREPLACE makes the test for an existing `to` and the rename one step in the kernel,
    // so no file can slip in between; a taken name is answered with EEXIST.
    if (Retried([&] {
            return renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
        }) == 0) {
        return true;
    }
    if (errno == EINVAL &&
        Retried([&] { return renameat(folder, from.c_str(), folder, to.c_str()); }) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw FileError(message, errno);
}

void RenameBackQuietly(int folder, const std::string& from, const std::string& to) noexcept {
    // If `to` has been taken meanwhile, both files stay as they are, and the caller is not told.
    Retried([&] { return renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE); });
}

void RemoveName(int folder, const std::string& name, const std::string& message) {
    // Flag 0 removes files and links but not folders. A name already gone counts as removed.
    if (Retried([&] { return unlinkat(folder, name.c_str(), 0); }) != 0 && errno != ENOENT) {
        throw FileError(message, errno);
    }
}

LockAnswer TakeWriteLock(int descriptor, const std::string& name) {
    // The zeroed fields matter: F_OFD commands require l_pid to be 0, and l_len 0 means up to the
    // end, however far the file grows. The lock belongs to the open file, so a Duplicate shares
    // it, a separate open of the same file conflicts even within this process, and it ends when
    // the last descriptor sharing it closes.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from byte 0 to any length the file will have
    if (Retried([&] { return fcntl(descriptor, F_OFD_SETLK, &lock); }) == 0) {
        return LockAnswer::Taken;
    }
    const int error = errno;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
        return LockAnswer::NoLocks;
    }
    // F_OFD_SETLK does not wait: a conflicting lock is answered at once with one of these two
    // errors, which is an answer for the caller and not a failure.
    if (error != EAGAIN && error != EACCES) {
        throw FileError(name, error);
    }
    return LockAnswer::HeldElsewhere;
}

bool IsReadLocked(int descriptor) {
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    // Nothing is locked here: the kernel is asked what would block a write lock, and overwrites
    // `holder` with one such lock, or sets l_type to F_UNLCK if there is none. Locks held through
    // this same open file do not count, and a failed query gives false.
    return fcntl(descriptor, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK;
}

}  // namespace giftkeeper
