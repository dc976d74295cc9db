// SPDX-License-Identifier: GPL-3.0-or-later
// The one error that the list's file operations raise: the file and the system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace giftkeeper {

class FileError : public std::runtime_error {
  public:
    // The reason is the system's text for `errorNumber`, e.g. "No space left on device".
    FileError(const std::string& file, int errorNumber);
    FileError(const std::string& file, const std::string& reason);

    const std::string& File() const { return file_; }
    // What went wrong, without the file's name.
    const std::string& Reason() const { return reason_; }

  private:
    std::string file_;
    std::string reason_;
};

}  // namespace giftkeeper
