// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace giftkeeper::disk_recording {
namespace {

struct State {
    bool on = false;
    std::vector<Operation> operations;
};

State& Current() {
    static State state;
    return state;
}

std::string Hex(const std::string& bytes) {
    if (bytes.empty()) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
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
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint64_t DirectoryOf(int at, const std::string& path) {
    struct stat status;
    return fstatat(at, DirectoryPart(path).c_str(), &status, 0) == 0 ? status.st_ino : 0;
}

Operation Make(const char* call, Kind kind, std::uint64_t inode) {
    Operation operation;
    operation.call = call;
    operation.kind = kind;
    operation.inode = inode;
    return operation;
}

void Add(Operation operation) {
    if (Current().on) {
        Current().operations.push_back(std::move(operation));
    }
}

}  // namespace

std::string Format(const Operation& operation) {
    std::ostringstream line;
    line << "op " << operation.call << ' ' << static_cast<int>(operation.kind) << ' '
         << operation.inode << ' ' << operation.directory << ' ' << operation.targetDirectory << ' '
         << Hex(operation.name) << ' ' << Hex(operation.target) << ' ' << operation.offset << ' '
         << Hex(operation.bytes);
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
        if (!(fields >> tag) || tag != "op") {
            continue;
        }
        fields >> operation.call >> kind >> operation.inode >> operation.directory >>
            operation.targetDirectory >> name >> target >> operation.offset >> bytes;
        operation.kind = static_cast<Kind>(kind);
        operation.name = Unhex(name);
        operation.target = Unhex(target);
        operation.bytes = Unhex(bytes);
        operations.push_back(std::move(operation));
    }
    return operations;
}

void Start() {
    Current().on = true;
}

void Stop() {
    Current().on = false;
}

const std::vector<Operation>& Recorded() {
    return Current().operations;
}

bool ExistsBefore(const char* path, int at) {
    struct stat status;
    return Current().on && fstatat(at, path, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint64_t InodeBefore(const char* path, int at) {
    struct stat status;
    return Current().on && fstatat(at, path, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_ino : 0;
}

void Opened(const char* path, int flags, bool existed, int descriptor, int at) {
    const bool created = (flags & O_CREAT) && !existed;
    Operation operation = Make("open", created ? Kind::Create : Kind::Other, InodeOf(descriptor));
    operation.directory = DirectoryOf(at, path);
    operation.name = NamePart(path);
    Add(std::move(operation));
}

void Wrote(const char* call, int descriptor, off_t offset, const void* data, std::size_t size) {
    Operation operation = Make(call, Kind::Write, InodeOf(descriptor));
    operation.offset = offset;
    operation.bytes.assign(static_cast<const char*>(data), size);
    Add(std::move(operation));
}

void WroteInPlace(const char* call, int descriptor, off_t offset, std::size_t size) {
    if (!Current().on) {
        return;
    }
    std::string bytes(size, '\0');
    const ssize_t got = pread(descriptor, bytes.data(), size, offset);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    Wrote(call, descriptor, offset, bytes.data(), bytes.size());
}

void Truncated(int descriptor, off_t length) {
    Operation operation = Make("ftruncate", Kind::Truncate, InodeOf(descriptor));
    operation.offset = length;
    Add(std::move(operation));
}

void Synced(const char* call, int descriptor) {
    struct stat status;
    const bool directory = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    Add(Make(call, directory ? Kind::SyncDirectory : Kind::SyncFile, InodeOf(descriptor)));
}

void Renamed(const char* from, const char* to, std::uint64_t inode, int fromAt, int toAt) {
    Operation operation = Make("rename", Kind::Rename, inode);
    operation.directory = DirectoryOf(fromAt, from);
    operation.targetDirectory = DirectoryOf(toAt, to);
    operation.name = NamePart(from);
    operation.target = NamePart(to);
    Add(std::move(operation));
}

void Unlinked(const char* path, std::uint64_t inode, int at) {
    Operation operation = Make("unlink", Kind::Unlink, inode);
    operation.directory = DirectoryOf(at, path);
    operation.name = NamePart(path);
    Add(std::move(operation));
}

void Noted(const char* call, int descriptor) {
    Add(Make(call, Kind::Other, InodeOf(descriptor)));
}

}  // namespace giftkeeper::disk_recording
