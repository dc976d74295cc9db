// SPDX-License-Identifier: GPL-3.0-or-later
// A recording of what a run did to the file system, operation by operation and with the bytes
// it wrote, for the power-cut model to replay. The disk-step interposer feeds it while armed;
// the recording travels from the child to the test as text, one operation a line.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace giftkeeper::disk_recording {

enum class Kind {
    Create,         // a new file got `Name` in `Directory`
    Write,          // `Bytes` at `Offset` of `Inode` (a pwrite, or what a copy_file_range put)
    Truncate,       // `Inode` cut or grown to `Offset` bytes
    SyncFile,       // fsync or fdatasync of `Inode`: its data and length are on the disk
    SyncDirectory,  // fsync of the directory `Inode`: its names are on the disk
    Rename,         // `Name` in `Directory` became `Target` in `TargetDirectory`; it is `Inode`
    Unlink,         // `Name` in `Directory`, which was `Inode`, was removed
    Other           // a step that changes nothing the model keeps (open, close, fchmod)
};

struct Operation {
    std::string Call;  // the system call, e.g. "pwrite", "copy_file_range", "fdatasync"
    disk_recording::Kind Kind = disk_recording::Kind::Other;
    std::uint64_t Inode = 0;
    std::uint64_t Directory = 0;
    std::uint64_t TargetDirectory = 0;
    std::string Name;
    std::string Target;
    std::int64_t Offset = 0;
    std::string Bytes;
};

std::string Format(const Operation& operation);
// The operations of a recording's lines; lines that are no recording are skipped.
std::vector<Operation> Parse(const std::string& text);

// Recording in the program being recorded. While on, the interposer notes every successful
// call; Recorded() gives them.
void Start();
void Stop();
const std::vector<Operation>& Recorded();

// Called by the interposer: a *Before call just before the real one, the note after it
// succeeded. A name is taken relative to the directory `at`, as the *at calls take it.
bool ExistsBefore(const char* path, int at = AT_FDCWD);
std::uint64_t InodeBefore(const char* path, int at = AT_FDCWD);
void Opened(const char* path, int flags, bool existed, int descriptor, int at = AT_FDCWD);
void Wrote(const char* call, int descriptor, off_t offset, const void* data, std::size_t size);
void WroteInPlace(const char* call, int descriptor, off_t offset, std::size_t size);
void Truncated(int descriptor, off_t length);
void Synced(const char* call, int descriptor);
void Renamed(const char* from, const char* to, std::uint64_t inode, int fromAt = AT_FDCWD,
             int toAt = AT_FDCWD);
void Unlinked(const char* path, std::uint64_t inode, int at = AT_FDCWD);
void Noted(const char* call, int descriptor);

}  // namespace giftkeeper::disk_recording
