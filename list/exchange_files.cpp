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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InputFile::InputFile(const std::string& input) : name_(input == "-" ? StandardInput : input) {
    if (input == "-") {
        descriptor_ = STDIN_FILENO;
    } else {
        file_ = OpenIn(AT_FDCWD, input, O_RDONLY | O_NOCTTY, input);
        descriptor_ = file_.Get();
    }
    if (S_ISDIR(StatusOf(descriptor_, name_).st_mode)) {
        throw FileError(name_, EISDIR);
    }
}

std::size_t InputFile::Read(unsigned char* data, std::size_t size) {
    return ReadNext(descriptor_, name_, data, size);
}

ExportOutput::ExportOutput(const std::string& output, const ListFile& list) {
    if (!output.empty()) {
        file_.emplace(output, list);
        return;
    }
    if (SameFile(StatusOf(STDOUT_FILENO, StandardOutput),
                 StatusOf(list.FileDescriptor(), list.Name()))) {
        throw FileError(StandardOutput, "is the gift list itself; an export never writes the list");
    }
}

void ExportOutput::Write(std::string_view bytes) {
    if (file_) {
        file_->Write(bytes);
    } else {
        WriteNext(STDOUT_FILENO, StandardOutput,
                  reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
}

void ExportOutput::Finish() {
    if (file_) {
        file_->Commit();
    }
}

}  // namespace giftkeeper
