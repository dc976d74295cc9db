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

// Stands between a program and the C library's file calls, so that a test can count them, make a
// chosen one fail, crash or write short, or run a shell command between two of them. The wrappers
// of calls that count as steps go through Intercept, which asks Step what to do before the real
// call, found by Real, is made; after a success most of them tell the recording what was done. The
// settings, the counter and the trace sit in the one State that Current gives to the whole
// process. Set the plan with Plan and PlanRun before Arm, as nothing is counted or traced until
// then.
struct State {
    long PlannedStep = 0;
    disk_steps::Action Action = disk_steps::Action::None;
    int Error = 0;
    bool Armed = false;
    // Arm leaves this count alone, so disarming and arming again goes on counting where it
    // stopped.
    long Taken = 0;
    bool TracingReads = false;
    // The beginning of a trace line to wait for. Step empties it at the first match, and with
    // RunAfter the empty string is the sign that the awaited step has gone by.
    std::string RunAt;
    bool RunAfter = false;
    bool RunNow = false;  // the step that the run was to follow has been taken
    std::string Command;
    std::vector<std::string> Trace;
};

// Built on first use, because a wrapper can be called before main, from another file's static
// initialisers, and must then find a finished State.
State& Current() {
    static State state;
    return state;
}

// "shared/Phone.Dat" gives "Phone.Dat", and a path without a slash is given whole, so that a trace
// line does not depend on the folder a test runs in.
std::string Basename(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names an open descriptor for the trace. A folder is always ".", so that a test can look for
// "fsync ." whatever the folder is called. Any other file gets the last part of its link in
// /proc/self/fd, which is its present name: a file renamed while open goes on under the new one.
// Without a readable link the name is "?".
std::string NameOf(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        return ".";
    }
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    // readlink puts no zero byte at the end, so the string is built from the returned length.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? Basename(std::string(path, length)) : "?";
}

// Records the step; gives the action to take for it.
Action Step(const char* call, const std::string& name) {
    State& state = Current();
    if (!state.Armed) {
        return Action::None;
    }
    ++state.Taken;
    state.Trace.push_back(std::string(call) + " " + name);
    // A prefix is compared, so "open PHONE" would match "open PHONE.TMP" too. Without RunAfter the
    // command is due at this very step; with it, this step only clears RunAt, and the branch below
    // makes the command due at the next one.
    if (!state.RunAt.empty() && state.Trace.back().starts_with(state.RunAt)) {
        state.RunAt.clear();
        state.RunNow = !state.RunAfter;
    } else if (state.RunAfter && state.RunAt.empty() && !state.Command.empty()) {
        state.RunNow = true;
    }
    if (state.RunNow) {
        state.RunNow = false;
        // Disarmed while the command runs, so that a call reaching the wrappers of this process
        // meanwhile is neither counted nor traced.
        state.Armed = false;
        [[maybe_unused]] const int status = std::system(state.Command.c_str());
        // The command must be forgotten once run: with RunAfter set and RunAt empty, a command
        // still kept here would run again before each later step.
        state.Command.clear();
        state.Armed = true;
    }
    // The command has run by now, so one step can meet both: first the other program acts, then
    // the call itself fails. Taken is at least 1 here, so the default PlannedStep of 0 matches no
    // step.
    if (state.Taken != state.PlannedStep) {
        return Action::None;
    }
    if (state.Action == Action::Crash) {
        // SIGKILL cannot be caught, so no handler, destructor or flush of a stream runs, and the
        // call of this step is not made.
        kill(getpid(), SIGKILL);
    }
    return state.Action;
}

// Reads are no steps: they are traced only when asked for, as "<call> <name> <offset> <size>".
void Read(const char* call, int descriptor, off_t offset, size_t size) {
    State& state = Current();
    if (state.Armed && state.TracingReads) {
        // Taken stays as it is, so tracing reads does not move the number of a later step. The
        // position of a line in such a trace is then no longer its step number.
        state.Trace.push_back(std::string(call) + " " + NameOf(descriptor) + " " +
                              std::to_string(offset) + " " + std::to_string(size));
    }
}

// Gives the -1 with errno that the C library's calls fail with; the errno is the one handed to
// Plan.
int Failed() {
    errno = Current().Error;
    return -1;
}

// The C library's own definition of `name`, of the type of its declaration `Function`.
template <typename Function>
Function Real(const char* name) {
    // RTLD_NEXT starts the search after this object. A plain lookup could find the wrapper itself,
    // which would then call itself without end. The wrappers keep the result in a static, so each
    // looks it up once.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The shape of every wrapper: the step (`call` on `name`) is counted and its planned action
// taken before anything else; then `real(half)` makes the real call, with half the size when the
// action is a short write, and notes in the recording what it did. A failure makes no real call,
// except `whenFailed`, for a call whose failure still has an effect.
template <typename RealCall, typename WhenFailed = void (*)()>
auto Intercept(
    const char* call, const std::string& name, RealCall real, WhenFailed whenFailed = [] {})
    -> decltype(real(false)) {
    switch (Step(call, name)) {
        case Action::Fail:
            // Runs before Failed, which sets errno last: a real call made here could otherwise
            // overwrite the planned error.
            whenFailed();
            return Failed();
        case Action::ShortWrite:
            // Wrappers of calls without a size ignore the flag, so a short write planned for an
            // fsync or a rename leaves it a normal call.
            return real(true);
        default:
            return real(false);
    }
}

// 804 bytes become 402 and 7 become 3. A size of 1 stays 1, so that a short write still makes
// progress and does not return 0.
std::size_t Half(std::size_t size) {
    return size > 1 ? size / 2 : size;
}

// The mode of an open: its third argument, which only an open that may create a file has.
mode_t ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

// Replaces the former plan whole. A step of 0, or one past the last step taken, has no effect.
void Plan(long step, Action action, int error) {
    Current().PlannedStep = step;
    Current().Action = action;
    Current().Error = error;
}

void Arm(bool armed) {
    Current().Armed = armed;
}

// An empty `at` together with `after` runs the command before the first armed step; an empty `at`
// without `after` never runs it.
void PlanRun(const std::string& at, const std::string& command, bool after) {
    Current().RunAt = at;
    Current().RunAfter = after;
    Current().Command = command;
}

void TraceReads(bool tracing) {
    Current().TracingReads = tracing;
}

// This is the live list, which grows with each armed step, so a caller that makes file calls while
// walking it should disarm first or take a copy.
const std::vector<std::string>& Trace() {
    return Current().Trace;
}

}  // namespace giftkeeper::disk_steps

using giftkeeper::disk_steps::Basename;
using giftkeeper::disk_steps::Half;
using giftkeeper::disk_steps::Intercept;
using giftkeeper::disk_steps::ModeOf;
using giftkeeper::disk_steps::NameOf;
using giftkeeper::disk_steps::Real;
namespace recording = giftkeeper::disk_recording;

// Each wrapper stands in for the C library's call of its name, with the C library's type.
extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto real = Real<decltype(&::open)>("open");
    return Intercept("open", Basename(path), [&](bool) {
        // Asked before the real call, because after an open with O_CREAT a new file and an old one
        // look the same.
        const bool existed = recording::ExistsBefore(path);
        const int descriptor = real(path, flags, mode);
        if (descriptor >= 0) {
            recording::Opened(path, flags, existed, descriptor);
        }
        return descriptor;
    });
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto real = Real<decltype(&::openat)>("openat");
    // A look at a file that opens it for nothing but its status is no disk step.
    const bool step = (flags & O_PATH) == 0;
    const auto call = [&](bool) {
        const bool existed = recording::ExistsBefore(path, folder);
        const int descriptor = real(folder, path, flags, mode);
        if (descriptor >= 0 && step) {
            recording::Opened(path, flags, existed, descriptor, folder);
        }
        return descriptor;
    };
    // Counted under the name "open", so that a plan or a test need not know which of the two calls
    // the program used. An O_PATH open goes straight to the real call, without a step or a note.
    return step ? Intercept("open", Basename(path), call) : call(false);
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    static const auto real = Real<decltype(&::pwrite)>("pwrite");
    return Intercept("pwrite", NameOf(descriptor), [&](bool half) {
        const ssize_t written = real(descriptor, data, half ? Half(size) : size, offset);
        if (written > 0) {
            // Notes the bytes that were written, not those asked for: of 804 bytes cut to 402, the
            // recording must hold 402.
            recording::Wrote("pwrite", descriptor, offset, data, static_cast<size_t>(written));
        }
        return written;
    });
}

// The writes of a stream: an export's output.
ssize_t write(int descriptor, const void* data, size_t size) {
    static const auto real = Real<decltype(&::write)>("write");
    return Intercept("write", NameOf(descriptor),
                     [&](bool half) { return real(descriptor, data, half ? Half(size) : size); });
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned int flags) {
    static const auto real = Real<decltype(&::copy_file_range)>("copy_file_range");
    return Intercept("copy_file_range", NameOf(out), [&](bool half) {
        // Read before the copy, which moves either *outOffset or, when that is null, the position
        // of the descriptor.
        const off_t at = outOffset ? *outOffset : lseek(out, 0, SEEK_CUR);
        const ssize_t copied = real(in, inOffset, out, outOffset, half ? Half(size) : size, flags);
        if (copied > 0) {
            recording::WroteInPlace("copy_file_range", out, at, static_cast<size_t>(copied));
        }
        return copied;
    });
}

int fsync(int descriptor) {
    static const auto real = Real<decltype(&::fsync)>("fsync");
    return Intercept("fsync", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor);
        // A failed sync promises nothing about the disk, so it must not enter the recording as
        // done.
        if (result == 0) {
            recording::Synced("fsync", descriptor);
        }
        return result;
    });
}

int fdatasync(int descriptor) {
    static const auto real = Real<decltype(&::fdatasync)>("fdatasync");
    return Intercept("fdatasync", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor);
        if (result == 0) {
            recording::Synced("fdatasync", descriptor);
        }
        return result;
    });
}

// A folder that cannot be opened for reading is synced through its file system.
int syncfs(int descriptor) {
    static const auto real = Real<decltype(&::syncfs)>("syncfs");
    return Intercept("syncfs", NameOf(descriptor), [&](bool) { return real(descriptor); });
}

int close(int descriptor) {
    static const auto real = Real<decltype(&::close)>("close");
    return Intercept(
        "close", NameOf(descriptor),
        [&](bool) {
            recording::Noted("close", descriptor);  // while the descriptor still names its file
            return real(descriptor);
        },
        // Linux releases the descriptor even when close reports an error.
        [&] { real(descriptor); });
}

int rename(const char* from, const char* to) {
    static const auto real = Real<decltype(&::rename)>("rename");
    // The step carries `from` as the caller spelled it, with any folder in front, where an open is
    // traced by its last part alone. A pattern such as "rename PHONE.TMP" therefore matches a path
    // relative to the folder.
    return Intercept("rename", from, [&](bool) {
        // Looked up first, because after the rename `from` no longer leads to the file.
        const std::uint64_t inode = recording::InodeBefore(from);
        const int result = real(from, to);
        if (result == 0) {
            recording::Renamed(from, to, inode);
        }
        return result;
    });
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = Real<decltype(&::renameat)>("renameat");
    // The three rename calls share one step name, so a planned step does not depend on the one in
    // use.
    return Intercept("rename", from, [&](bool) {
        const std::uint64_t inode = recording::InodeBefore(from, fromFolder);
        const int result = real(fromFolder, from, toFolder, to);
        if (result == 0) {
            recording::Renamed(from, to, inode, fromFolder, toFolder);
        }
        return result;
    });
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    static const auto real = Real<decltype(&::renameat2)>("renameat2");
    return Intercept("rename", from, [&](bool) {
        const std::uint64_t inode = recording::InodeBefore(from, fromFolder);
        const int result = real(fromFolder, from, toFolder, to, flags);
        if (result == 0) {
            recording::Renamed(from, to, inode, fromFolder, toFolder);
        }
        return result;
    });
}

int unlink(const char* path) {
    static const auto real = Real<decltype(&::unlink)>("unlink");
    return Intercept("unlink", path, [&](bool) {
        // After the removal there would be no name left to look the inode up by.
        const std::uint64_t inode = recording::InodeBefore(path);
        const int result = real(path);
        if (result == 0) {
            recording::Unlinked(path, inode);
        }
        return result;
    });
}

int unlinkat(int folder, const char* path, int flags) {
    static const auto real = Real<decltype(&::unlinkat)>("unlinkat");
    return Intercept("unlink", path, [&](bool) {
        const std::uint64_t inode = recording::InodeBefore(path, folder);
        const int result = real(folder, path, flags);
        // Removing a folder counts as a step but is not noted as an unlink.
        if (result == 0 && !(flags & AT_REMOVEDIR)) {
            recording::Unlinked(path, inode, folder);
        }
        return result;
    });
}

int ftruncate(int descriptor, off_t length) {
    static const auto real = Real<decltype(&::ftruncate)>("ftruncate");
    return Intercept("ftruncate", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor, length);
        if (result == 0) {
            recording::Truncated(descriptor, length);
        }
        return result;
    });
}

int fchown(int descriptor, uid_t owner, gid_t group) {
    static const auto real = Real<decltype(&::fchown)>("fchown");
    return Intercept("fchown", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor, owner, group);
        if (result == 0) {
            recording::Noted("fchown", descriptor);
        }
        return result;
    });
}

int fchmod(int descriptor, mode_t mode) {
    static const auto real = Real<decltype(&::fchmod)>("fchmod");
    return Intercept("fchmod", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor, mode);
        if (result == 0) {
            recording::Noted("fchmod", descriptor);
        }
        return result;
    });
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
    static const auto real = Real<decltype(&::fsetxattr)>("fsetxattr");
    return Intercept("fsetxattr", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor, name, value, size, flags);
        if (result == 0) {
            recording::Noted("fsetxattr", descriptor);
        }
        return result;
    });
}

int fremovexattr(int descriptor, const char* name) {
    static const auto real = Real<decltype(&::fremovexattr)>("fremovexattr");
    return Intercept("fremovexattr", NameOf(descriptor), [&](bool) {
        const int result = real(descriptor, name);
        if (result == 0) {
            recording::Noted("fremovexattr", descriptor);
        }
        return result;
    });
}

// Reads are no steps: they are only traced, when asked for.
ssize_t pread(int descriptor, void* data, size_t size, off_t offset) {
    // Traced before the call with the size asked for, so a read at the end of the file shows more
    // than it got.
    giftkeeper::disk_steps::Read("pread", descriptor, offset, size);
    static const auto real = Real<decltype(&::pread)>("pread");
    return real(descriptor, data, size, offset);
}

// The reads of a stream: an import's input.
ssize_t read(int descriptor, void* data, size_t size) {
    // A plain read takes no offset, so the position is asked before the read moves it.
    giftkeeper::disk_steps::Read("read", descriptor, lseek(descriptor, 0, SEEK_CUR), size);
    static const auto real = Real<decltype(&::read)>("read");
    return real(descriptor, data, size);
}

}  // extern "C"
