#include "disk_steps.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <string>

namespace giftkeeper::disk_steps {
namespace {

struct State {
    long plannedStep = 0;
    Action action = Action::None;
    int error = 0;
    bool armed = false;
    long taken = 0;
    bool tracingReads = false;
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
    return real(path, flags, mode);
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    switch (Step("pwrite", NameOf(descriptor))) {
        case Action::Fail:
            return Failed();
        case Action::ShortWrite:
            return real(descriptor, data, size > 1 ? size / 2 : size, offset);
        default:
            return real(descriptor, data, size, offset);
    }
}

int fsync(int descriptor) {
    if (Step("fsync", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int)>("fsync");
    return real(descriptor);
}

int fdatasync(int descriptor) {
    if (Step("fdatasync", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int)>("fdatasync");
    return real(descriptor);
}

int close(int descriptor) {
    static const auto real = Real<int (*)(int)>("close");
    if (Step("close", NameOf(descriptor)) == Action::Fail) {
        real(descriptor);  // Linux releases the descriptor even when close reports an error
        return Failed();
    }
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
    return real(folder, path, flags, mode);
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
    return real(fromFolder, from, toFolder, to);
}

int unlinkat(int folder, const char* path, int flags) {
    if (Step("unlink", path) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return real(folder, path, flags);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    if (Step("fchown", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
    return real(descriptor, owner, group);
}

int rename(const char* from, const char* to) {
    if (Step("rename", from) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int unlink(const char* path) {
    if (Step("unlink", path) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(const char*)>("unlink");
    return real(path);
}

int ftruncate(int descriptor, off_t length) {
    if (Step("ftruncate", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    return real(descriptor, length);
}

int fchmod(int descriptor, mode_t mode) {
    if (Step("fchmod", NameOf(descriptor)) == Action::Fail) {
        return Failed();
    }
    static const auto real = Real<int (*)(int, mode_t)>("fchmod");
    return real(descriptor, mode);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned int flags) {
    static const auto real =
        Real<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned int)>("copy_file_range");
    switch (Step("copy_file_range", NameOf(out))) {
        case Action::Fail:
            return Failed();
        case Action::ShortWrite:
            return real(in, inOffset, out, outOffset, size > 1 ? size / 2 : size, flags);
        default:
            return real(in, inOffset, out, outOffset, size, flags);
    }
}

}  // extern "C"
