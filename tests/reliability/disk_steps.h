// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the calls that change what is on disk (open, pwrite, fsync, fdatasync, syncfs, close,
// rename, unlink, ftruncate, fchmod, fchown, fsetxattr, fremovexattr, copy_file_range; openat,
// renameat, renameat2 and unlinkat count as open, rename and unlink) while armed, and makes the
// chosen one crash the process or fail; while a recording is on (disk_recording.h), it notes each
// call that succeeded, with its arguments. Reads (pread) are no steps, but can be traced. Linked
// into a program, its definitions stand in for the C library's.
#pragma once

#include <string>
#include <vector>

namespace giftkeeper::disk_steps {

enum class Action {
    None,
    Crash,      // SIGKILL just before the call
    Fail,       // the call does nothing and fails with `error`
    ShortWrite  // a pwrite writes only half of what it was given
};

// Steps count from 1 while armed.
void Plan(long step, Action action, int error = 0);
void Arm(bool armed);

// Runs the shell command `command` once, just before the first step whose trace line starts with
// `at` (e.g. "rename PHONE.TMP"), or with `after`, just before the step that follows that one:
// another program acting in the middle of a command.
void PlanRun(const std::string& at, const std::string& command, bool after = false);

// Whether preads made while armed go into the trace, as "pread <name> <offset> <size>".
void TraceReads(bool tracing);

// One line per step taken while armed: the call and the file's name, e.g. "pwrite Phone.Dat".
const std::vector<std::string>& Trace();

}  // namespace giftkeeper::disk_steps
