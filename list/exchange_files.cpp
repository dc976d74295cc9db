// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/exchange_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "list/file_calls.h"
#include "list/file_error.h"

namespace giftkeeper {
namespace {

constexpr const char* StandardInput = "standard input";
constexpr const char* StandardOutput = "standard output";

// Device and inode numbers together identify a file whatever path led to it, so a hard link, a
// symbolic link or a redirected standard output still compares equal to the list.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InputFile::InputFile(const std::string& input) : name_(input == "-" ? StandardInput : input) {
    if (input == "-") {
        // The number is borrowed: file_ stays empty, so its destructor leaves standard input open.
        descriptor_ = STDIN_FILENO;
    } else {
        file_ = OpenIn(AT_FDCWD, input, O_RDONLY | O_NOCTTY, input);
        descriptor_ = file_.Get();
    }
    // A folder opens read-only without an error, so it is turned away here, before the first Read.
    if (S_ISDIR(StatusOf(descriptor_, name_).st_mode)) {
        throw FileError(name_, EISDIR);
    }
}

std::size_t InputFile::Read(unsigned char* data, std::size_t size) {
    return ReadNext(descriptor_, name_, data, size);
}

ExportOutput::ExportOutput(const std::string& output, const ListFile& list)
    : name_(output.empty() ? StandardOutput : output) {
    const struct stat listStatus = StatusOf(list.Number(), list.Name());
    if (output.empty()) {
        descriptor_ = STDOUT_FILENO;
    } else {
        // Not truncated on opening: it may turn out to be the list. New files are for their
        // owner's eyes only, as the list is.
        file_ = OpenIn(AT_FDCWD, output, O_WRONLY | O_CREAT | O_NOCTTY, output, 0600);
        descriptor_ = file_.Get();
    }
    const struct stat status = StatusOf(descriptor_, name_);
    // Has to come before SetLength, which would already have emptied the list. Standard output is
    // compared too, since a shell can redirect it there.
    if (SameFile(status, listStatus)) {
        throw FileError(name_, "is the gift list itself; an export never writes the list");
    }
    regular_ = S_ISREG(status.st_mode);
    // Pipes and devices have no length to cut, and a redirected standard output keeps what it
    // already holds.
    if (file_.IsOpen() && regular_) {
        SetLength(descriptor_, name_, 0);
    }
}

void ExportOutput::Write(std::string_view bytes) {
    WriteNext(descriptor_, name_, reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
}

void ExportOutput::Finish() {
    // CloseFile empties file_, so a second call does nothing; standard output is neither synced
    // nor closed here.
    if (file_.IsOpen()) {
        if (regular_) {
            SyncFile(descriptor_, name_);
        }
        CloseFile(file_, name_);
    }
}

}  // namespace giftkeeper
