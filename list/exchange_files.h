// SPDX-License-Identifier: GPL-3.0-or-later
// The files beside the list that an import reads and an export writes, through the same calls
// as the list's own, so that they fail, retry and report as the list does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "list/descriptor.h"
#include "list/list_file.h"

namespace giftkeeper {

// What an import reads: a file, or standard input for "-", from its start, a piece at a time.
class InputFile {
  public:
    // Opens it; throws FileError, also for a folder.
    explicit InputFile(const std::string& input);

    // "standard input", or the file's name.
    const std::string& Name() const { return name_; }

    // The next up to `size` bytes; 0 at the end. Throws FileError.
    std::size_t Read(unsigned char* data, std::size_t size);

  private:
    std::string name_;
    Descriptor file_;
    int descriptor_ = -1;
};

// Where an export goes: standard output, or a file, never the list itself.
class ExportOutput {
  public:
    // `output` empty for standard output. Throws FileError, also when `output` is `list`.
    ExportOutput(const std::string& output, const ListFile& list);

    void Write(std::string_view bytes);

    // Puts what was written on the disk and closes the file.
    void Finish();

  private:
    std::string name_;
    Descriptor file_;
    int descriptor_ = -1;
    bool regular_ = false;
};

}  // namespace giftkeeper
