// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/output_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "list/file_calls.h"
#include "list/file_error.h"
#include "list/file_names.h"
#include "list/list_place.h"
#include "list/list_rewrite.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// Longer names are cut short in the new file's name, which must stay within a name's limit.
constexpr std::size_t LongestStem = 200;

// `Folder` is never empty, so it can be opened as it stands; `Name` is empty when the path ends in
// a slash.
struct Split {
    std::string Folder;
    std::string Name;
};

// Cuts at the last slash: "a.csv" gives "." and "a.csv", "out/a.csv" gives "out" and "a.csv", and
// "out/" gives "out" and an empty name, which the constructor refuses.
Split SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    // For "/a.csv" the slash is at 0 and the part before it would be empty, so the root is named
    // outright.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Compares device and inode rather than paths, so a folder reached by two spellings or through a
// symlink still counts as one.
bool SameFolder(int a, int b, const std::string& name) {
    const struct stat first = StatusOf(a, name);
    const struct stat second = StatusOf(b, name);
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A hidden name beside `name` that nobody can have made ready.
std::string NewNameBeside(const std::string& name) {
    // Sixteen hex digits, zero-padded, and the closing NUL.
    char number[17];
    std::snprintf(number, sizeof number, "%016llx",
                  static_cast<unsigned long long>(RandomNumber()));
    // At most 1 + 200 + 1 + 16 = 218 bytes, within the usual limit of 255.
    return "." + name.substr(0, LongestStem) + "." + number;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const ListFile& list) : path_(path) {
    const Split split = SplitPath(path);
    if (split.Name.empty() || split.Name == "." || split.Name == "..") {
        throw FileError(path, EISDIR);
    }
    // O_PATH is enough for looking names up, and needs no read permission on the folder.
    Descriptor folder = OpenIn(AT_FDCWD, split.Folder, O_PATH | O_DIRECTORY, path);
    const std::optional<struct stat> entry = StatusAt(folder.Get(), split.Name, path);
    if (entry && S_ISLNK(entry->st_mode)) {
        // Followed as the list's name is, into the folder of the file it leads to.
        // The folder's path for messages, from the root, as the walk keeps it.
        const std::string folderPath = split.Folder.starts_with("/") ? split.Folder
                                       : split.Folder == "."
                                           ? WorkingDirectoryName()
                                           : WorkingDirectoryName() + "/" + split.Folder;
        ListPlace place = PlaceOfName(folder.Get(), folderPath, split.Name);
        folder_ = std::move(place.Folder);
        folderName_ = place.FolderName;
        name_ = place.RealName;
        // The place keeps only device and inode, while `Check` also needs the type and owner, so
        // the status is taken again and must be of the same file.
        replaced_ = StatusAt(folder_.Get(), name_, path);
        if (!replaced_ || replaced_->st_dev != place.Device || replaced_->st_ino != place.Inode) {
            throw FileError(path, "was replaced by another program");
        }
    } else {
        // An O_PATH descriptor cannot be synced, so the folder is opened anew for `Commit`.
        folder_ = OpenFolder(folder.Get(), ".", path);
        folderName_ = split.Folder;
        name_ = split.Name;
        replaced_ = entry;
    }
    // Before the new file is made, so that a refused path leaves nothing behind.
    Check(list);

    newName_ = NewNameBeside(name_);
    // O_EXCL makes an existing entry an error instead of a target. The mode keeps the export
    // private until `Commit` gives it the replaced file's access.
    file_ = OpenIn(folder_.Get(), newName_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, path, 0600);
    const struct stat created = StatusOf(file_.Get(), path);
    device_ = created.st_dev;
    inode_ = created.st_ino;
}

void OutputFile::Check(const ListFile& list) const {
    if (replaced_) {
        const struct stat listStatus = StatusOf(list.FileDescriptor(), list.Name());
        // By identity, so a hard link or symlink to the list is caught whatever its name.
        if (replaced_->st_dev == listStatus.st_dev && replaced_->st_ino == listStatus.st_ino) {
            throw FileError(path_, "is the gift list itself; an export never writes the list");
        }
        if (S_ISDIR(replaced_->st_mode)) {
            throw FileError(path_, EISDIR);
        }
        if (!S_ISREG(replaced_->st_mode)) {
            throw FileError(path_, "not a regular file, so an export does not write to it");
        }
        // Holds for root too. `TakeAccessOfReplaced` relies on it: the owner already matches, so
        // only the group may need changing.
        if (replaced_->st_uid != EffectiveUser()) {
            throw FileError(path_, "belongs to another user, so an export does not replace it");
        }
    }
    // A file spelled like the list beside it would be taken for the list by the next start.
    const Descriptor working = OpenWorkingDirectory();
    // Two folders count, since a list behind a symlink lives in another folder than the one its
    // name is looked up in.
    const bool besideTheList = SameFolder(folder_.Get(), working.Get(), path_) ||
                               SameFolder(folder_.Get(), list.Place().Folder.Get(), path_);
    if (besideTheList && (EqualIgnoringAsciiCase(name_, ListName) ||
                          EqualIgnoringAsciiCase(name_, WorkingCopyName))) {
        throw FileError(path_, "is named like the gift list, so an export does not write there");
    }
}

OutputFile::~OutputFile() {
    if (committed_ || !file_.IsOpen()) {
        return;
    }
    // `NameHolds` compares the remembered device and inode, so the removal below needs no open
    // descriptor.
    file_.Reset();
    try {
        if (NameHolds(folder_.Get(), newName_, device_, inode_, path_)) {
            RemoveName(folder_.Get(), newName_, path_);
        }
    } catch (const FileError&) {
        // Best effort: the failure that led here is the one to report.
    }
}

// Appends by keeping its own offset: writes of 10 and then 5 bytes land at 0 and 10, and leave
// `written_` at 15.
void OutputFile::Write(std::string_view bytes) {
    WriteAt(file_.Get(), path_, written_, reinterpret_cast<const unsigned char*>(bytes.data()),
            bytes.size());
    written_ += static_cast<std::int64_t>(bytes.size());
}

// The group first, then the ACL and the user attributes, and the mode last, as a Delete gives
// the working copy the list's.
void OutputFile::TakeAccessOfReplaced() {
    const Descriptor old = OpenIn(folder_.Get(), name_, O_RDONLY | O_NOFOLLOW, path_);
    const struct stat status = StatusOf(old.Get(), path_);
    // The name may have come to hold another file since the constructor looked, and that file's
    // access must not be copied.
    if (status.st_dev != replaced_->st_dev || status.st_ino != replaced_->st_ino) {
        throw FileError(path_, "was replaced by another program");
    }
    if (StatusOf(file_.Get(), path_).st_gid != status.st_gid) {
        try {
            ChangeOwner(file_.Get(), path_, static_cast<uid_t>(-1), status.st_gid);
        } catch (const FileError&) {
            // Keeping the user's own group is accepted only where the old group had no access;
            // otherwise the mode set below would give its group bits to the wrong group.
            if (!GrantsGroupNothing(old.Get(), path_, status)) {
                throw;
            }
        }
    }
    CopyAccess(old.Get(), path_, file_.Get(), path_);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640
    // becomes 0640.
    ChangeMode(file_.Get(), path_, status.st_mode & 07777);
}

// Access and contents are settled while the file still has its hidden name, so the final name
// never leads to a half-written export. A throw before the rename leaves the old file in place,
// and the destructor removes the new one.
void OutputFile::Commit() {
    if (replaced_) {
        TakeAccessOfReplaced();
    }
    // Before the rename, or a power cut could leave the final name on a file whose data never
    // reached the disk.
    SyncFile(file_.Get(), path_);
    if (replaced_) {
        if (!NameHolds(folder_.Get(), name_, replaced_->st_dev, replaced_->st_ino, path_)) {
            throw FileError(path_,
                            "was replaced by another program while the export was "
                            "written, so it is left as it is");
        }
        RenameIn(folder_.Get(), newName_, name_, path_);
    } else if (!RenameIfFree(folder_.Get(), newName_, name_, path_)) {
        throw FileError(path_,
                        "was made by another program while the export was written, so it "
                        "is left as it is");
    }
    // Set before the folder is synced: the export already has its name, so a later failure
    // concerns only how lasting it is.
    committed_ = true;
    try {
        // A folder open only for lookups cannot be synced itself, so its whole file system is
        // synced through the new file, which therefore has to stay open until then.
        if (IsLookupOnly(folder_.Get())) {
            SyncFileSystem(file_.Get(), folderName_);
        } else {
            SyncFile(folder_.Get(), folderName_);
        }
        // Closed here rather than by the destructor, so that an error on closing is reported.
        CloseFile(file_, path_);
    } catch (const FileError& error) {
        throw FileError(
            error.File(),
            "the export is in place, but may not last through a power cut: " + error.Reason());
    }
}

}  // namespace giftkeeper
