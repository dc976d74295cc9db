// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the list before anything of it is read or created: which of the names in the working
// directory is the list, and which file and folder that name leads to.
#pragma once

#include <sys/types.h>

#include <string>

#include "list/descriptor.h"

namespace giftkeeper {

// Where the list lives. Its name is looked up in the working directory; when that name is a
// symlink, the list lives in the folder of the file it leads to, and that folder is the one
// synced and rewritten.
struct ListPlace {
    // The list's name in the working directory; empty when there is no list.
    std::string name;
    // The folder the list lives in, open, and its name for messages. A folder that may be
    // entered but not read is open only for looking names up in.
    Descriptor folder;
    std::string folderName;
    // The list's own name in that folder: `name` itself unless `name` is a symlink.
    std::string realName;
    bool linked = false;
    // The file found: opening it later must give this one.
    dev_t device = 0;
    ino_t inode = 0;
};

// Finds the list in the working directory without regard to letter case ("PHONE.DAT" first,
// then "Phone.Dat", then any other spelling), and where it lives; opens nothing for reading or
// writing. A name is taken only when it leads to a regular file on a file system that stores
// files, through symlinks each made by the user, by root or by the owner of the file they lead
// to, and, in a folder that others may write to and that is sticky, only to a file of the
// user's own. A name that is none of these is left alone when another spelling is the list;
// when none is, the first one is refused with a FileError naming it and saying why.
ListPlace FindList();

// Where the list named `name` in the open working directory `working` (called `workingName`)
// lives, by the same rules; a FileError naming `name` when it is not a list.
ListPlace PlaceOfName(int working, const std::string& workingName, const std::string& name);

}  // namespace giftkeeper
