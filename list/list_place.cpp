// SPDX-License-Identifier: GPL-3.0-or-later
// The list's name is followed one entry at a time, each opened with O_PATH and O_NOFOLLOW and
// checked through its descriptor, each symlink read with readlinkat: so nothing depends on
// /proc, and what is checked is what was opened.
#include "list/list_place.h"

#include <fcntl.h>
#include <linux/magic.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "list/file_calls.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

// As many symlinks as the kernel follows in one path.
constexpr int MostLinks = 40;

// Only a regular file holds records: a folder, a device or a pipe is refused.
void RequireRegularFile(const struct stat& status, const std::string& name) {
    if (S_ISDIR(status.st_mode)) {
        throw FileError(name, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(name, "not a regular file");
    }
}

// The files of /proc, /sys and their kind are the kernel's settings and state, not stored data,
// however regular they look.
void RequireStoredFile(int file, const std::string& name) {
    const long kind = FileSystemKind(file, name);
    constexpr long pseudo[] = {PROC_SUPER_MAGIC,    SYSFS_MAGIC,      DEBUGFS_MAGIC,
                               TRACEFS_MAGIC,       SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
                               CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,     EFIVARFS_MAGIC,
                               PSTOREFS_MAGIC,      SELINUX_MAGIC,    SMACK_MAGIC,
                               DEVPTS_SUPER_MAGIC,  BINFMTFS_MAGIC};
    if (std::find(std::begin(pseudo), std::end(pseudo), kind) != std::end(pseudo)) {
        throw FileError(name, "not a regular file");
    }
}

// A folder where others may put names and the sticky bit keeps each name its owner's, such
// as /tmp: a file there that is not the user's own may have been put there for the user.
bool IsSharedSticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
}

std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string PathOf(const std::vector<std::string>& parts, bool absolute) {
    std::string path = absolute ? "" : ".";
    for (const std::string& part : parts) {
        path += "/" + part;
    }
    return path.empty() ? "/" : path;
}

// One walk along a list's name to the file it leads to, an entry at a time, in named steps:
// what the walk passes over, each link followed, each folder entered, and at the end the file
// judged and its place told.
class NameWalk {
  public:
    NameWalk(int working, const std::string& workingName, const std::string& name)
        : working_(working),
          workingName_(workingName),
          name_(name),
          folder_(Duplicate(working, workingName)),
          absolute_(workingName.starts_with("/")),
          pending_{name} {
        if (absolute_) {
            for (std::string& part : PartsOf(workingName.substr(1))) {
                if (!part.empty()) {
                    folderParts_.push_back(std::move(part));
                }
            }
        }
    }

    ListPlace Walk() {
        for (;;) {
            const std::string part = std::move(pending_.front());
            pending_.pop_front();
            if (part.empty() || part == "." || part == "..") {
                PassOver(part);
                continue;
            }
            Descriptor entry = OpenIn(folder_.Get(), part, O_PATH | O_NOFOLLOW, name_);
            const struct stat status = StatusOf(entry.Get(), name_);
            NoteWhereNamesCanBePlanted(status);
            if (S_ISLNK(status.st_mode)) {
                FollowLink(entry.Get(), status);
            } else if (!pending_.empty()) {
                EnterFolder(std::move(entry), part, status);
            } else {
                JudgeFile(entry.Get(), status);
                return PlaceOf(part, status);
            }
        }
    }

  private:
    // An empty part, "." or "..": nothing to open, though ".." leaves the folder.
    void PassOver(const std::string& part) {
        if (pending_.empty()) {
            // A link that leads to a folder.
            throw FileError(name_, EISDIR);
        }
        if (part == "..") {
            folder_ = OpenIn(folder_.Get(), "..", O_PATH | O_DIRECTORY, name_);
            if (!folderParts_.empty()) {
                folderParts_.pop_back();
            }
        }
    }

    // The folders that hold the links and the file; a folder only passed through is not where
    // a name can be planted for the list.
    void NoteWhereNamesCanBePlanted(const struct stat& status) {
        const bool passedThrough = S_ISDIR(status.st_mode) && !pending_.empty();
        sharedSticky_ =
            sharedSticky_ || (!passedThrough && IsSharedSticky(StatusOf(folder_.Get(), name_)));
    }

    void FollowLink(int link, const struct stat& status) {
        if (linkOwners_.size() == MostLinks) {
            throw FileError(name_, ELOOP);
        }
        linkOwners_.push_back(status.st_uid);
        const std::string target = LinkTarget(link, name_);
        if (target.starts_with("/")) {
            folder_ = OpenIn(AT_FDCWD, "/", O_PATH | O_DIRECTORY, name_);
            folderParts_.clear();
            absolute_ = true;
        }
        std::deque<std::string> parts = PartsOf(target);
        pending_.insert(pending_.begin(), parts.begin(), parts.end());
    }

    void EnterFolder(Descriptor entry, const std::string& part, const struct stat& status) {
        if (!S_ISDIR(status.st_mode)) {
            throw FileError(name_, ENOTDIR);
        }
        folder_ = std::move(entry);
        folderParts_.push_back(part);
    }

    // Whether the file reached may be taken as the list, by the rules in list_place.h.
    void JudgeFile(int file, const struct stat& status) const {
        RequireRegularFile(status, name_);
        for (const uid_t owner : linkOwners_) {
            // A link in a folder that others may write to may have been planted by one of them,
            // to have the program write into a file of the user's; the user's own links, root's
            // and those of the file's owner are the ones trusted.
            if (owner != EffectiveUser() && owner != 0 && owner != status.st_uid) {
                throw FileError(name_, "is a symlink made by another user, so it is not followed");
            }
        }
        if (sharedSticky_ && status.st_uid != EffectiveUser()) {
            throw FileError(name_, "belongs to another user, in a folder that others may write to");
        }
        RequireStoredFile(file, name_);
    }

    ListPlace PlaceOf(const std::string& part, const struct stat& status) {
        ListPlace place;
        place.Name = name_;
        place.Linked = !linkOwners_.empty();
        place.FolderName = place.Linked ? PathOf(folderParts_, absolute_) : workingName_;
        place.Folder = place.Linked ? OpenFolder(folder_.Get(), ".", place.FolderName)
                                    : Duplicate(working_, workingName_);
        place.RealName = part;
        place.Device = status.st_dev;
        place.Inode = status.st_ino;
        return place;
    }

    const int working_;
    const std::string& workingName_;
    const std::string& name_;
    // The folder being looked in, and its path for messages: always the real one, since every
    // symlink on the way is followed here and not by the kernel.
    Descriptor folder_;
    std::vector<std::string> folderParts_;
    bool absolute_;
    std::deque<std::string> pending_;
    std::vector<uid_t> linkOwners_;
    bool sharedSticky_ = false;
};

// Of `present`, every spelling of the list in a shared sticky folder, each another user's: the
// name the user's own list gets beside them.
std::string NameBesideOthers(const std::vector<std::string>& present) {
    for (const std::string_view name : {CreatedListName, ListName}) {
        if (std::find(present.begin(), present.end(), name) == present.end()) {
            return std::string(name);
        }
    }
    std::string names;
    for (const std::string& name : present) {
        names += (names.empty() ? "" : ", ") + name;
    }
    throw FileError(names,
                    "belong to other users, in a folder that others may write to, so no list of "
                    "your own can be made beside them");
}

}  // namespace

ListPlace PlaceOfName(int working, const std::string& workingName, const std::string& name) {
    return NameWalk(working, workingName, name).Walk();
}

ListPlace FindList() {
    const Descriptor working = OpenWorkingDirectory();
    const std::string workingName = WorkingDirectoryName();
    const bool sharedSticky = IsSharedSticky(StatusOf(working.Get(), workingName));
    std::optional<FileError> refused;
    // Spellings that other users put in a shared sticky folder such as /tmp: theirs, and no
    // reason to lock the user out.
    std::vector<std::string> others;
    for (const std::string& name :
         NamesMatching(working.Get(), workingName, ListName, CreatedListName)) {
        try {
            return PlaceOfName(working.Get(), workingName, name);
        } catch (const FileError& error) {
            const std::optional<struct stat> entry = StatusAt(working.Get(), name, name);
            if (sharedSticky && entry && entry->st_uid != EffectiveUser()) {
                others.push_back(name);
            } else if (!refused) {
                // A stray entry beside the list, such as a folder or a dangling link spelled
                // like it, is left alone; when no spelling is a list, the first says why.
                refused = error;
            }
        }
    }
    if (refused) {
        throw *refused;
    }
    ListPlace place;
    place.FolderName = workingName;
    place.Folder = Duplicate(working.Get(), workingName);
    if (!others.empty()) {
        place.NewName = NameBesideOthers(others);
    }
    return place;
}

bool NameHolds(int folder, const std::string& name, dev_t device, ino_t inode,
               const std::string& message) {
    const std::optional<struct stat> status = StatusAt(folder, name, message);
    return status && status->st_dev == device && status->st_ino == inode;
}

bool IsStillNamed(const ListPlace& place) {
    return NameHolds(place.Folder.Get(), place.RealName, place.Device, place.Inode, place.Name);
}

bool IsOwnWorkingCopy(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == EffectiveUser() && status.st_nlink == 1;
}

void SyncFolder(const ListPlace& place, int file) {
    if (IsLookupOnly(place.Folder.Get())) {
        // A folder that may be written and entered but not read cannot be opened to be synced,
        // so the file system that holds it is.
        SyncFileSystem(file, place.FolderName);
    } else {
        SyncFile(place.Folder.Get(), place.FolderName);
    }
}

namespace {

// A new list is for its owner's eyes only, whatever the umask; root making one in somebody's
// folder makes it theirs, so that they can open it after.
void MakeOwnList(int list, const std::string& name, const ListPlace& place) {
    const struct stat folder = StatusOf(place.Folder.Get(), place.FolderName);
    if (EffectiveUser() == 0 && folder.st_uid != 0) {
        ChangeOwner(list, name, folder.st_uid, folder.st_gid);
    }
    ChangeMode(list, name, 0600);
}

// The list is now the file that `status` describes, called `name` in the place's folder.
void PlaceAt(ListPlace& place, const std::string& name, const struct stat& status) {
    place.Name = place.RealName = name;
    place.Device = status.st_dev;
    place.Inode = status.st_ino;
}

// What looking for a working copy to take as the list found.
struct Recovery {
    bool Found = false;  // a working copy of the user's own, with no list beside it
    // That copy, become the list; nothing when its name or the list's changed meanwhile.
    std::optional<Descriptor> List;
};

// The list found at `place`, opened with `access`; nothing when its name came to hold another
// file since it was found. A symlink put in its place meanwhile is not followed.
std::optional<Descriptor> OpenFound(const ListPlace& place, int access) {
    Descriptor descriptor =
        OpenIn(place.Folder.Get(), place.RealName, access | O_NOFOLLOW, place.Name);
    const struct stat status = StatusOf(descriptor.Get(), place.Name);
    if (status.st_dev != place.Device || status.st_ino != place.Inode) {
        return std::nullopt;
    }
    return descriptor;
}

Recovery RecoverWorkingCopy(ListPlace& place) {
    const int folder = place.Folder.Get();
    const std::string& created = place.NewName;
    for (const std::string& copy : NamesMatching(folder, place.FolderName, WorkingCopyName)) {
        const Descriptor candidate = OpenIn(folder, copy, O_PATH | O_NOFOLLOW, copy);
        if (!IsOwnWorkingCopy(StatusOf(candidate.Get(), copy))) {
            continue;
        }
        // With no list beside it, a working copy is the complete result of a removal that was
        // cut short between putting the copy in place of the list and its new name. It is
        // opened and locked first, and after the rename its new name must hold it: a file
        // swapped in for the copy meanwhile is not the list.
        Descriptor descriptor = OpenIn(folder, copy, O_RDWR | O_NOFOLLOW, copy);
        const struct stat status = StatusOf(descriptor.Get(), copy);
        if (!IsOwnWorkingCopy(status)) {
            return {.Found = true, .List = std::nullopt};
        }
        if (!TryLockList(descriptor.Get(), copy)) {
            throw FileError(copy, "is in use by another program");
        }
        if (!RenameIfFree(folder, copy, created, copy)) {
            return {.Found = true, .List = std::nullopt};
        }
        if (!NameHolds(folder, created, status.st_dev, status.st_ino, created)) {
            // Put back what was renamed, unless something has taken the copy's name since.
            RenameBackQuietly(folder, created, copy);
            throw FileError(copy, "was replaced by another program while it became the list");
        }
        SyncFolder(place, descriptor.Get());
        PlaceAt(place, created, status);
        return {.Found = true, .List = std::move(descriptor)};
    }
    return {};
}

}  // namespace

std::optional<Descriptor> OpenAtPlace(ListPlace& place) {
    if (!place.Name.empty()) {
        return OpenFound(place, O_RDWR);
    }
    if (Recovery recovered = RecoverWorkingCopy(place); recovered.Found) {
        return std::move(recovered.List);
    }
    const int folder = place.Folder.Get();
    const std::string created = place.NewName;
    Descriptor descriptor;
    try {
        descriptor = OpenIn(folder, created, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, created, 0600);
    } catch (const FileError&) {
        bool madeMeanwhile = false;
        try {
            madeMeanwhile = StatusAt(folder, created, created).has_value();
        } catch (const FileError&) {
            // The failure to create is the one to report.
        }
        if (madeMeanwhile) {
            // Another start made it first.
            return std::nullopt;
        }
        throw;
    }
    PlaceAt(place, created, StatusOf(descriptor.Get(), created));
    if (!TryLockList(descriptor.Get(), created)) {
        return std::nullopt;
    }
    MakeOwnList(descriptor.Get(), created, place);
    // Records saved into it later are on the disk only if its name is too.
    SyncFolder(place, descriptor.Get());
    return descriptor;
}

Descriptor OpenAtPlaceForReading(const ListPlace& place) {
    std::optional<Descriptor> descriptor = OpenFound(place, O_RDONLY);
    if (!descriptor) {
        throw FileError(place.Name, "was replaced while it was being opened");
    }
    return std::move(*descriptor);
}

bool TryLockList(int descriptor, const std::string& name) {
    switch (TakeWriteLock(descriptor, name)) {
        case LockAnswer::Taken:
            return true;
        case LockAnswer::NoLocks:
            // A file system without locks (some network ones): the list is used unlocked.
            return true;
        case LockAnswer::HeldElsewhere:
            break;
    }
    // Every Giftkeeper takes a write lock. A read lock in the way is someone else's, and saying
    // that the list is open in another window would send the user looking for one.
    if (IsReadLocked(descriptor)) {
        throw FileError(name, "is locked for reading by another program");
    }
    return false;
}

}  // namespace giftkeeper
