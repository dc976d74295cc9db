// SPDX-License-Identifier: GPL-3.0-or-later
// Every POSIX call that the list layer makes on files and folders, and the only file of the
// layer that makes one: each is retried when a signal cuts it short, and each failure is raised
// as a FileError that names the file and gives the system's reason. What a failure may also
// mean (a name that is gone, a file system without attributes or locks) is said beside the call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "list/descriptor.h"

namespace giftkeeper {

// Opening and looking.

// Opens `name` in the open folder `folder`, never leaking it to a program started later; a
// failure names `message`.
Descriptor OpenIn(int folder, const std::string& name, int flags, const std::string& message,
                  mode_t mode = 0);

// Opens the folder `name` in `folder` for listing and syncing; one that may be entered but not
// read is opened only as a place to look names up in (O_PATH).
Descriptor OpenFolder(int folder, const std::string& name, const std::string& message);

// A second descriptor of the same open file or folder.
Descriptor Duplicate(int descriptor, const std::string& name);

// Whether the descriptor is open only as a place to look names up in (O_PATH).
bool IsLookupOnly(int descriptor);

struct stat StatusOf(int descriptor, const std::string& name);

// The entry `name` in `folder` itself, not following a link; nothing when there is no such
// name. Any other failure to look names `message`.
std::optional<struct stat> StatusAt(int folder, const std::string& name,
                                    const std::string& message);

// The kind of file system (statfs's f_type) that holds the open file.
long FileSystemKind(int descriptor, const std::string& name);

// The target of the symlink open (O_PATH | O_NOFOLLOW) as `link`.
std::string LinkTarget(int link, const std::string& name);

// Every name in the open folder, "." and ".." included, read through a descriptor of its own
// from the top.
std::vector<std::string> FolderEntries(int folder, const std::string& folderName);

// The working directory's path; nothing when it cannot be told.
std::optional<std::string> WorkingDirectoryPath();

// The user the program runs as, and the size of a memory page.
uid_t EffectiveUser();
long PageBytes();

// Reading and writing.

// From `offset`, where the next data starts and where the hole after it starts (each `length`
// when there is none), as SEEK_DATA and SEEK_HOLE tell; all of it is data when the file system
// cannot tell.
std::pair<std::int64_t, std::int64_t> DataAround(int descriptor, std::int64_t offset,
                                                 std::int64_t length);

// Reads up to `size` bytes at `offset`; fewer only at the end of the file. Gives the count.
std::size_t ReadAt(int descriptor, const std::string& name, std::int64_t offset,
                   unsigned char* data, std::size_t size);

// Writes all `size` bytes at `offset`.
void WriteAt(int descriptor, const std::string& name, std::int64_t offset,
             const unsigned char* data, std::size_t size);

// The next up to `size` bytes of a stream (standard input, a pipe, a file read from its start);
// fewer only when no more are there yet, 0 at its end. Gives the count.
std::size_t ReadNext(int descriptor, const std::string& name, unsigned char* data,
                     std::size_t size);

// Writes all `size` bytes where the stream stands (standard output, a pipe, a file).
void WriteNext(int descriptor, const std::string& name, const unsigned char* data,
               std::size_t size);

// Puts back `size` bytes at `offset` in one write, then sets the length to `length`: the undoing
// of a write that failed, on a best-effort basis, since that failure is the one to report.
void PutBackQuietly(int descriptor, std::int64_t offset, const unsigned char* data,
                    std::size_t size, std::int64_t length) noexcept;

void SetLength(int descriptor, const std::string& name, std::int64_t length);

// One copy inside the kernel of up to `size` bytes from `from` at `fromOffset` to `to` at
// `toOffset`: the count copied, 0 at the end of `from`, or nothing when the file system cannot
// copy so. A failure names `name`.
std::optional<std::size_t> CopyInKernel(int from, std::int64_t fromOffset, int to,
                                        std::int64_t toOffset, std::size_t size,
                                        const std::string& name);

// Waits until what was written, data and all, is on the disk.
void SyncFile(int descriptor, const std::string& name);
// Waits until the data written, and the length, are on the disk.
void SyncData(int descriptor, const std::string& name);

// Closes the descriptor and reports what close reports; it is released either way.
void CloseFile(Descriptor& descriptor, const std::string& name);

// Owner, mode and attributes.

void ChangeOwner(int descriptor, const std::string& name, uid_t owner, gid_t group);
void ChangeMode(int descriptor, const std::string& name, mode_t mode);

// The names of the file's extended attributes, each ending in a NUL; none on a file system that
// has none.
std::vector<char> AttributeNames(int descriptor, const std::string& name);
std::vector<char> AttributeValue(int descriptor, const std::string& attribute,
                                 const std::string& name);
void SetAttribute(int descriptor, const std::string& attribute, const std::vector<char>& value,
                  const std::string& name);
// An attribute that is not there, or a file system without attributes, is no failure.
void RemoveAttribute(int descriptor, const std::string& attribute, const std::string& name);

// Names in a folder.

// Gives `from` in `folder` the name `to`, replacing what `to` held; a failure names `message`.
void RenameIn(int folder, const std::string& from, const std::string& to,
              const std::string& message);

// Gives `from` the name `to` only while `to` is free (a plain rename where the file system
// cannot tell); false when `to` was taken. A failure names `message`.
bool RenameIfFree(int folder, const std::string& from, const std::string& to,
                  const std::string& message);

// RenameIfFree without a fallback, on a best-effort basis: for putting a name back.
void RenameBackQuietly(int folder, const std::string& from, const std::string& to) noexcept;

// Removes the name `name` from `folder`; a name already gone is no failure.
void RemoveName(int folder, const std::string& name, const std::string& message);

// Locks.

enum class LockAnswer {
    Taken,
    HeldElsewhere,  // another open file holds a lock on it
    NoLocks,        // the file system has no locks
};

// Takes the open-file-description write lock (F_OFD_SETLK) on all of the file, from byte 0 to
// any length it will have.
LockAnswer TakeWriteLock(int descriptor, const std::string& name);

// Whether a read lock is what stands in the way of a write lock.
bool IsReadLocked(int descriptor);

}  // namespace giftkeeper
