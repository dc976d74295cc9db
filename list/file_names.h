// SPDX-License-Identifier: GPL-3.0-or-later
// The list's file names, and looking them up in the working directory without regard to case.
//
// A list brought from another system may be spelled "PHONE.DAT" or "phone.dat"; on a file system
// that tells letter case apart every spelling is still the one list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list/descriptor.h"

namespace giftkeeper {

// The name a list gets when start-up creates it.
inline constexpr std::string_view CreatedListName = "Phone.Dat";
// The name a removal leaves the list under; it wins when several spellings exist.
inline constexpr std::string_view ListName = "PHONE.DAT";
// The working copy that a removal writes.
inline constexpr std::string_view WorkingCopyName = "PHONE.TMP";

// Whether `a` and `b` are the same name without regard to ASCII letter case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Every entry of the open folder `folder` whose name equals `name` without regard to ASCII
// letter case, in the order: `name` itself, then `preferred`, then the rest sorted. Of a folder
// that may be entered but not read (open as O_PATH), only `name` and `preferred` themselves. A
// failure throws FileError naming `folderName`.
std::vector<std::string> NamesMatching(int folder, const std::string& folderName,
                                       std::string_view name, std::string_view preferred = {});

// The working directory's path, for messages; "." when it cannot be told.
std::string WorkingDirectoryName();

// A descriptor of the working directory itself, for looking names up in it and syncing it (see
// OpenFolder); a failure throws FileError naming the directory.
Descriptor OpenWorkingDirectory();

}  // namespace giftkeeper
