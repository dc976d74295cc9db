// SPDX-License-Identifier: GPL-3.0-or-later
// A file that a command writes for the user, such as an export: written whole under a new name
// beside the name asked for, open to no one else meanwhile, and only then renamed into place,
// so that a failure leaves what was there as it was and no half-written file behind.
//
// The name asked for gets the care the list's does: a file of another user's, a link that
// someone else planted, a pipe or a device is never written through, and no file is made that
// the next start could take for the list.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "list/descriptor.h"
#include "list/list_file.h"

namespace giftkeeper {

class OutputFile {
  public:
    // Readies `path` (relative to the working directory) to be written. It may name nothing yet,
    // or a regular file of the user's own, reached through symlinks only as the list's name may
    // be (list_place.h); it may not be `list`, nor any spelling of the list's or the working
    // copy's name in the list's folder or the working directory. Throws FileError naming `path`.
    OutputFile(const std::string& path, const ListFile& list);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the new file unless Commit put it in place.
    ~OutputFile();

    // Appends `bytes` to the new file.
    void Write(std::string_view bytes);

    // Puts what was written in place of `path`: synced to the disk, with the owner's group,
    // mode, ACL and user attributes of the file it replaces, then renamed over it; a new file
    // stays for its owner's eyes only. A name that came to hold another file meanwhile is left
    // as it is and the export refused.
    void Commit();

  private:
    void Check(const ListFile& list) const;
    void TakeAccessOfReplaced();

    std::string path_;
    // The folder the file goes in, its name there, and what that name held when it was looked
    // at (nothing for a name that was free).
    Descriptor folder_;
    std::string folderName_;
    std::string name_;
    std::optional<struct stat> replaced_;
    // The new file, its name beside `name_` and which file it is.
    std::string newName_;
    Descriptor file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t written_ = 0;
    bool committed_ = false;
};

}  // namespace giftkeeper
