// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/file_error.h"

#include <system_error>

namespace giftkeeper {

// Turns an error number into the system's text, then delegates, so both constructors build the
// message in one place.
FileError::FileError(const std::string& file, int errorNumber)
    : FileError(file, std::generic_category().message(errorNumber)) {}

// what() joins both, as in "PHONE.DAT: was replaced by another program"; the parts are also kept
// separately.
FileError::FileError(const std::string& file, const std::string& reason)
    : std::runtime_error(file + ": " + reason), file_(file), reason_(reason) {}

}  // namespace giftkeeper
