// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace giftkeeper::disk_recording {
namespace {

// Keeps a list of file operations in the order they are reported, as material that can be written
// out as text and read back. The functions from Opened to Noted each describe one system call and
// hand it to Add, which keeps it only between Start and Stop. ExistsBefore and InodeBefore must be
// asked before the call they concern, since it changes the answer. Files and directories are
// identified by inode, so a file can be followed through a rename. All functions share one state
// without a lock.
struct State {
    bool On = false;
    std::vector<Operation> Operations;
};

// Built on first use, so a call reported before main finds it ready.
State& Current() {
    static State state;
    return state;
}

std::string Hex(const std::string& bytes) {
    // An empty field would vanish between the spaces of a line and shift the fields after it, so
    // it is written as "-".
    if (bytes.empty()) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, so that the shift gives 0 to 15 also for bytes from 80 up: E9 becomes "e9".
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string Unhex(const std::string& hex) {
    if (hex == "-") {
        return {};
    }
    std::string bytes;
    // Takes whole pairs only; a single digit left at the end is ignored.
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(index, 2), nullptr, 16));
    }
    return bytes;
}

std::uint64_t InodeOf(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 ? status.st_ino : 0;
}

std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    // "list" gives ".", "/list" gives "/" and "a/list" gives "a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint64_t DirectoryOf(int at, const std::string& path) {
    struct stat status;
    // A relative path is looked up from `at`. Links are followed, so the inode is that of the real
    // directory; 0 means it could not be found.
    return fstatat(at, DirectoryPart(path).c_str(), &status, 0) == 0 ? status.st_ino : 0;
}

Operation Make(const char* call, Kind kind, std::uint64_t inode) {
    Operation operation;
    operation.Call = call;
    operation.Kind = kind;
    operation.Inode = inode;
    return operation;
}

void Add(Operation operation) {
    if (Current().On) {
        Current().Operations.push_back(std::move(operation));
    }
}

}  // namespace

// One line per operation, its fields separated by single spaces in the order Parse reads them.
// Names and bytes are in hex, so a space or line break inside them cannot split the line.
std::string Format(const Operation& operation) {
    std::ostringstream line;
    line << "op " << operation.Call << ' ' << static_cast<int>(operation.Kind) << ' '
         << operation.Inode << ' ' << operation.Directory << ' ' << operation.TargetDirectory << ' '
         << Hex(operation.Name) << ' ' << Hex(operation.Target) << ' ' << operation.Offset << ' '
         << Hex(operation.Bytes);
    return line.str();
}

std::vector<Operation> Parse(const std::string& text) {
    std::vector<Operation> operations;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, name, target, bytes;
        Operation operation;
        int kind = 0;
        // Other lines are passed over, so the operations may stand among unrelated output.
        if (!(fields >> tag) || tag != "op") {
            continue;
        }
        fields >> operation.Call >> kind >> operation.Inode >> operation.Directory >>
            operation.TargetDirectory >> name >> target >> operation.Offset >> bytes;
        operation.Kind = static_cast<Kind>(kind);
        operation.Name = Unhex(name);
        operation.Target = Unhex(target);
        operation.Bytes = Unhex(bytes);
        operations.push_back(std::move(operation));
    }
    return operations;
}

// Keeps what was recorded earlier: a second Start adds to the same list.
void Start() {
    Current().On = true;
}

void Stop() {
    Current().On = false;
}

// Refers to the live list, so a later operation may move its elements; copy it to keep it.
const std::vector<Operation>& Recorded() {
    return Current().Operations;
}

bool ExistsBefore(const char* path, int at) {
    struct stat status;
    // Looks at a link itself, not at what it leads to, so a dangling link counts as existing.
    return Current().On && fstatat(at, path, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint64_t InodeBefore(const char* path, int at) {
    struct stat status;
    return Current().On && fstatat(at, path, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_ino : 0;
}

void Opened(const char* path, int flags, bool existed, int descriptor, int at) {
    // O_CREAT alone does not tell, as it also opens a file that is already there.
    const bool created = (flags & O_CREAT) && !existed;
    Operation operation = Make("open", created ? Kind::Create : Kind::Other, InodeOf(descriptor));
    operation.Directory = DirectoryOf(at, path);
    operation.Name = NamePart(path);
    Add(std::move(operation));
}

void Wrote(const char* call, int descriptor, off_t offset, const void* data, std::size_t size) {
    Operation operation = Make(call, Kind::Write, InodeOf(descriptor));
    operation.Offset = offset;
    operation.Bytes.assign(static_cast<const char*>(data), size);
    Add(std::move(operation));
}

// For writes whose bytes are not at hand as one buffer: it reads them back from the file, so it
// must come after the write and needs a descriptor open for reading. pread leaves the file
// position alone.
void WroteInPlace(const char* call, int descriptor, off_t offset, std::size_t size) {
    if (!Current().On) {
        return;
    }
    std::string bytes(size, '\0');
    const ssize_t got = pread(descriptor, bytes.data(), size, offset);
    // A short read keeps what was got, and a failed one records no bytes.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    Wrote(call, descriptor, offset, bytes.data(), bytes.size());
}

void Truncated(int descriptor, off_t length) {
    Operation operation = Make("ftruncate", Kind::Truncate, InodeOf(descriptor));
    // Offset carries the new length here, not a position.
    operation.Offset = length;
    Add(std::move(operation));
}

void Synced(const char* call, int descriptor) {
    struct stat status;
    // Syncing a directory is kept apart from syncing a file, as it is the directory that holds the
    // names.
    const bool directory = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    Add(Make(call, directory ? Kind::SyncDirectory : Kind::SyncFile, InodeOf(descriptor)));
}

// The inode is passed in because the old name no longer leads to the file once it is renamed. Both
// directories are recorded, as they may differ.
void Renamed(const char* from, const char* to, std::uint64_t inode, int fromAt, int toAt) {
    Operation operation = Make("rename", Kind::Rename, inode);
    operation.Directory = DirectoryOf(fromAt, from);
    operation.TargetDirectory = DirectoryOf(toAt, to);
    operation.Name = NamePart(from);
    operation.Target = NamePart(to);
    Add(std::move(operation));
}

// Takes the inode from before the call too, as the name is gone afterwards.
void Unlinked(const char* path, std::uint64_t inode, int at) {
    Operation operation = Make("unlink", Kind::Unlink, inode);
    operation.Directory = DirectoryOf(at, path);
    operation.Name = NamePart(path);
    Add(std::move(operation));
}

// Records that a call took place on a file, with no offset or bytes.
void Noted(const char* call, int descriptor) {
    Add(Make(call, Kind::Other, InodeOf(descriptor)));
}

}  // namespace giftkeeper::disk_recording
