// The list's file names, and looking them up in the working directory without regard to case.
//
// A list brought from another system may be spelled "PHONE.DAT" or "phone.dat"; on a file system
// that tells letter case apart every spelling is still the one list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace giftkeeper {

// The name a list gets when start-up creates it.
inline constexpr std::string_view CreatedListName = "Phone.Dat";
// The name a removal leaves the list under; it wins when several spellings exist.
inline constexpr std::string_view ListName = "PHONE.DAT";
// The working copy that a removal writes.
inline constexpr std::string_view WorkingCopyName = "PHONE.TMP";

// Every entry of the working directory whose name equals `name` without regard to ASCII
// letter case, in the order: `name` itself, then `preferred`, then the rest sorted.
std::vector<std::string> NamesMatching(std::string_view name, std::string_view preferred = {});

// The working directory's path, for messages; "." when it cannot be told.
std::string WorkingDirectoryName();

// A descriptor of the working directory itself, for syncing and locking it; a failure throws
// FileError naming the directory.
int OpenWorkingDirectory();

}  // namespace giftkeeper
