// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX calls the list layer makes on files and folders, each retried when a signal cuts it
// short, and each failure raised as a FileError that names the file and gives the system's
// reason.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "list/descriptor.h"

namespace giftkeeper {

// Opens `name` in the open folder `folder`, never leaking it to a program started later; a
// failure names `message`.
Descriptor OpenIn(int folder, const std::string& name, int flags, const std::string& message,
                  mode_t mode = 0);

// Opens the folder `name` in `folder` for listing and syncing; one that may be entered but not
// read is opened only as a place to look names up in (O_PATH).
Descriptor OpenFolder(int folder, const std::string& name, const std::string& message);

// A second descriptor of the same open file or folder.
Descriptor Duplicate(int descriptor, const std::string& name);

struct stat StatusOf(int descriptor, const std::string& name);

// The target of the symlink open (O_PATH | O_NOFOLLOW) as `link`.
std::string LinkTarget(int link, const std::string& name);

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

// Waits until what was written, data and all, is on the disk.
void SyncFile(int descriptor, const std::string& name);
// Waits until the data written, and the length, are on the disk.
void SyncData(int descriptor, const std::string& name);

// Closes the descriptor and reports what close reports; it is released either way.
void CloseFile(Descriptor& descriptor, const std::string& name);

}  // namespace giftkeeper
