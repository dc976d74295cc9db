// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the list before anything of it is read or created: which of the names in the working
// directory is the list, and which file and folder that name leads to; then opening it there,
// recovering a list that a cut-short Delete left as its working copy, or creating one; and the
// lock that keeps one program per list.
//
// One program per list. A second Giftkeeper on the same list would, after the first one's
// Delete, go on writing into a file that no longer has a name, and lose its edits; and two
// windows on one file overwrite each other's saves. So the program holds a write lock on the
// list file itself for the whole run: an open-file-description lock (F_OFD_SETLK) on the
// descriptor that reads and writes the list. It belongs to the file, however it is reached
// (symlink, hard link, bind mount, another spelling), only someone who may write the list can
// hold it, and two lists in one folder are locked apart. A Delete takes it on the working copy
// before that becomes the list. The kernel drops it when the process ends, however it ends, so
// a crash never blocks a start.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "list/descriptor.h"
#include "list/file_names.h"

namespace giftkeeper {

// Where the list lives. Its name is looked up in the working directory; when that name is a
// symlink, the list lives in the folder of the file it leads to, and that folder is the one
// synced and rewritten.
struct ListPlace {
    // The list's name in the working directory; empty when there is no list.
    std::string Name;
    // The folder the list lives in, open, and its name for messages. A folder that may be
    // entered but not read is open only for looking names up in.
    Descriptor Folder;
    std::string FolderName;
    // The list's own name in that folder: `Name` itself unless `Name` is a symlink.
    std::string RealName;
    bool Linked = false;
    // The file found: opening it later must give this one.
    dev_t Device = 0;
    ino_t Inode = 0;
    // When there is no list, the name a new one gets: "Phone.Dat", unless other users' entries
    // in a shared sticky folder hold that spelling.
    std::string NewName = std::string(CreatedListName);
};

// Finds the list in the working directory without regard to letter case ("PHONE.DAT" first,
// then "Phone.Dat", then any other spelling), and where it lives; opens nothing for reading or
// writing. A name is taken only when it leads to a regular file on a file system that stores
// files, through symlinks each made by the user, by root or by the owner of the file they lead
// to, and, in a folder that others may write to and that is sticky, only to a file of the
// user's own. A name that is none of these is left alone when another spelling is the list;
// when none is, the first one is refused with a FileError naming it and saying why. In a shared
// sticky folder, spellings that are all other users' entries are left to them: the place found
// then holds no list, and the new list's name is the first of "Phone.Dat" and "PHONE.DAT" that
// is free (a FileError naming the entries when neither is).
ListPlace FindList();

// Where the list named `name` in the open working directory `working` (called `workingName`)
// lives, by the same rules; a FileError naming `name` when it is not a list.
ListPlace PlaceOfName(int working, const std::string& workingName, const std::string& name);

// Opens the list found at `place` for reading and writing. When there is none, a working copy
// left by a removal that was cut short becomes the list, if it is a plain file of the user's
// own with no other name; failing that, an empty list is created under `place.NewName`, 0600
// whatever the umask, and as root given to the owner and group of the folder; `place` then says
// where the list now is. A list recovered or created so is locked (TryLockList) as it is made, a
// recovered one before its rename; a list found is not locked. Nothing when the list's name
// came to hold another file meanwhile, or another start created the list first.
std::optional<Descriptor> OpenAtPlace(ListPlace& place);

// Opens the list found at `place`, which must hold one, for reading only.
Descriptor OpenAtPlaceForReading(const ListPlace& place);

// Takes the write lock on all of the list open for reading and writing as `descriptor`; false
// when another program holds a lock on it. Taking it again on the same open file is a no-op.
// On a file system that has no locks, nothing is locked and it gives true. Any other failure
// throws FileError naming `name`; a read lock held by a program that is no Giftkeeper is one.
bool TryLockList(int descriptor, const std::string& name);

// Whether `name` in `folder` is the file `device`/`inode` (not following a link). A name that
// is gone is not; any other failure to look is raised, naming `message`.
bool NameHolds(int folder, const std::string& name, dev_t device, ino_t inode,
               const std::string& message);

// Whether the list's name (the real file's, behind a symlink) still holds the file found.
bool IsStillNamed(const ListPlace& place);

// A working copy left with no list beside it is taken as the list only when it is a plain file
// of the user's own with no other name: anything else may have been put there by someone who
// can write to the folder, to have the program write wherever it leads.
bool IsOwnWorkingCopy(const struct stat& status);

// Makes a rename or a new name in the list's folder last through a power cut; `file` is a file
// in it, through which a folder that cannot be opened for reading is synced.
void SyncFolder(const ListPlace& place, int file);

}  // namespace giftkeeper
