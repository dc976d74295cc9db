// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk_steps.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disk_recording.h"

namespace giftkeeper::disk_steps {
namespace {

struct State {
    long plannedStep = 0;
    Action action = Action::None;
    int error = 0;
    bool armed = false;
    long taken = 0;
    bool tracingReads = false;
    std::string runAt;
    std::string command;
    std::vector<std::string> trace;
};

State& Current() {
    static State state;
    return state;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string Basename(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NameOf(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        return ".";
    }
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? Basename(std::string(path, length)) : "?";
}

// Records the step; gives the action to take for it.
Action Step(const char* call, const std::string& name) {
    State& state = Current();
    if (!state.armed) {
        return Action::None;
    }
    ++state.taken;
    state.trace.push_back(std::string(call) + " " + name);
    if (!state.runAt.empty() && state.trace.back().starts_with(state.runAt)) {
        state.runAt.clear();
        state.armed = false;
        [[maybe_unused]] const int status = std::system(state.command.c_str());
        state.armed = true;
    }
    if (state.taken != state.plannedStep) {
        return Action::None;
    }
    if (state.action == Action::Crash) {
        kill(getpid(), SIGKILL);
    }
    return state.action;
}

// Reads are no steps: they are traced only when asked for, as "pread <name> <offset> <size>".
void Read(int descriptor, off_t offset, size_t size) {
    State& state = Current();
    if (state.armed && state.tracingReads) {
        state.trace.push_back("pread " + NameOf(descriptor) + " " + std::to_string(offset) + " " +
                              std::to_string(size));
    }
}

int Failed() {
    errno = Current().error;
    return -1;
}

}  // namespace

void Plan(long step, Action action, int error) {
    Current().plannedStep = step;
    Current().action = action;
    Current().error = error;
}

void Arm(bool armed) {
    Current().armed = armed;
}

void PlanRun(const std::string& at, const std::string& command) {
    Current().runAt = at;
    Current().command = command;
}

void TraceReads(bool tracing) {
    Current().tracingReads = tracing;
}

const std::vector<std::string>& Trace() {
    return Current().trace;
}

}  // namespace giftkeeper::disk_steps

using giftkeeper::disk_steps::Action;
using giftkeeper::disk_steps::Failed;
using giftkeeper::disk_steps::NameOf;
using giftkeeper::disk_steps::Real;
using giftkeeper::disk_steps::Step;
namespace recording = giftkeeper::disk_recording;

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (Step("open", giftkeeper::disk_steps::Basename(path)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(const char*, int, ...)>("open");
    const bool existed = recording::ExistsBefore(path);
    const int descriptor = real(path, flags, mode);
    if (descriptor >= 0) {
        recording::Opened(path, flags, existed, descriptor);
    }
    return descriptor;
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    ssize_t written;
    switch (Step("pwrite", NameOf(descriptor))) {
        case Action::Fail:
            return Failed();
        case Action::ShortWrite:
            written = real(descriptor, data, size > 1 ? size / 2 : size, offset);
            break;
        default:
            written = real(descriptor, data, size, offset);
    }
    if (written > 0) {
        recording::Wrote("pwrite", descriptor, offset, data, static_cast<size_t>(written));
    }
    return written;
}

int fsync(int descriptor) {
    if (Step("fsync", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int)>("fsync");
    const int result = real(descriptor);
    if (result == 0) {
        recording::Synced("fsync", descriptor);
    }
    return result;
}

int fdatasync(int descriptor) {
    if (Step("fdatasync", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int)>("fdatasync");
    const int result = real(descriptor);
    if (result == 0) {
        recording::Synced("fdatasync", descriptor);
    }
    return result;
}

int close(int descriptor) {
    static const auto real = Real<int (*)(int)>("close");
    if (Step("close", NameOf(descriptor)) == Action::Fail) {
        real(descriptor);  // Linux releases the descriptor even when close reports an error
        return Failed();
    }
    recording::Noted("close", descriptor);
    return real(descriptor);
}

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    // A look at a file that opens it for nothing but its status is no disk step.
    const bool step = (flags & O_PATH) == 0;
    if (step && Step("open", giftkeeper::disk_steps::Basename(path)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    const bool existed = recording::ExistsBefore(path, folder);
    const int descriptor = real(folder, path, flags, mode);
    if (descriptor >= 0 && step) {
        recording::Opened(path, flags, existed, descriptor, folder);
    }
    return descriptor;
}

ssize_t pread(int descriptor, void* data, size_t size, off_t offset) {
    giftkeeper::disk_steps::Read(descriptor, offset, size);
    static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return real(descriptor, data, size, offset);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (Step("rename", from) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    const std::uint64_t inode = recording::InodeBefore(from, fromFolder);
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0) {
        recording::Renamed(from, to, inode, fromFolder, toFolder);
    }
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if (Step("rename", from) == Action::Fail) {
        return Failed();
    }
    static const auto real =
        Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const std::uint64_t inode = recording::InodeBefore(from, fromFolder);
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        recording::Renamed(from, to, inode, fromFolder, toFolder);
    }
    return result;
}

int unlinkat(int folder, const char* path, int flags) {
    if (Step("unlink", path) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    const std::uint64_t inode = recording::InodeBefore(path, folder);
    const int result = real(folder, path, flags);
    if (result == 0 && !(flags & AT_REMOVEDIR)) {
        recording::Unlinked(path, inode, folder);
    }
    return result;
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    if (Step("fchown", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
    const int result = real(descriptor, owner, group);
    if (result == 0) {
        recording::Noted("fchown", descriptor);
    }
    return result;
}

int rename(const char* from, const char* to) {
    if (Step("rename", from) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    const std::uint64_t inode = recording::InodeBefore(from);
    const int result = real(from, to);
    if (result == 0) {
        recording::Renamed(from, to, inode);
    }
    return result;
}

int unlink(const char* path) {
    if (Step("unlink", path) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(const char*)>("unlink");
    const std::uint64_t inode = recording::InodeBefore(path);
    const int result = real(path);
    if (result == 0) {
        recording::Unlinked(path, inode);
    }
    return result;
}

int ftruncate(int descriptor, off_t length) {
    if (Step("ftruncate", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    const int result = real(descriptor, length);
    if (result == 0) {
        recording::Truncated(descriptor, length);
    }
    return result;
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
    if (Step("fsetxattr", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    const int result = real(descriptor, name, value, size, flags);
    if (result == 0) {
        recording::Noted("fsetxattr", descriptor);
    }
    return result;
}

int fremovexattr(int descriptor, const char* name) {
    if (Step("fremovexattr", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*)>("fremovexattr");
    const int result = real(descriptor, name);
    if (result == 0) {
        recording::Noted("fremovexattr", descriptor);
    }
    return result;
}

int fchmod(int descriptor, mode_t mode) {
    if (Step("fchmod", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, mode_t)>("fchmod");
    const int result = real(descriptor, mode);
    if (result == 0) {
        recording::Noted("fchmod", descriptor);
    }
    return result;
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned int flags) {
    static const auto real =
        Real<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned int)>("copy_file_range");
    const off_t at = outOffset ? *outOffset : lseek(out, 0, SEEK_CUR);
    ssize_t copied;
    switch (Step("copy_file_range", NameOf(out))) {
        case Action::Fail:
            return Failed();
        case Action::ShortWrite:
            copied = real(in, inOffset, out, outOffset, size > 1 ? size / 2 : size, flags);
            break;
        default:
            copied = real(in, inOffset, out, outOffset, size, flags);
    }
    if (copied > 0) {
        recording::WroteInPlace("copy_file_range", out, at, static_cast<size_t>(copied));
    }
    return copied;
}

}  // extern "C"
