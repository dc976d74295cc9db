// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/list_rewrite.h"

#include <fcntl.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "list/file_calls.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

constexpr int RecordBytes = PersonRecord::StoredSize;

constexpr std::string_view AccessAcl = "system.posix_acl_access";

bool IsKept(std::string_view attribute) {
    return attribute == AccessAcl || attribute.starts_with("user.");
}

// Whether removing the name of a leftover working copy loses nothing: a link, a file that has
// other names, or a file of the user's own, which a removal cut short left beside the list.
bool LosesNothing(const struct stat& status) {
    return S_ISLNK(status.st_mode) || status.st_nlink > 1 || status.st_uid == EffectiveUser();
}

// Whether the user may remove the entry from the folder: in a sticky one, only their own
// entries, those of a folder of theirs, or as root.
bool MayRemove(const struct stat& folder, const struct stat& entry) {
    return !(folder.st_mode & S_ISVTX) || entry.st_uid == EffectiveUser() ||
           folder.st_uid == EffectiveUser() || EffectiveUser() == 0;
}

}  // namespace

bool GrantsGroupNothing(int file, const std::string& name, const struct stat& status) {
    if (status.st_mode & S_IRWXG) {
        return false;
    }
    const std::vector<char> names = AttributeNames(file, name);
    for (std::size_t start = 0; start < names.size();) {
        const std::string_view attribute(names.data() + start);
        start += attribute.size() + 1;
        if (attribute == AccessAcl) {
            return false;
        }
    }
    return true;
}

void CopyAccess(int from, const std::string& fromName, int to, const std::string& toName) {
    const std::vector<char> names = AttributeNames(from, fromName);
    bool hasAcl = false;
    for (std::size_t start = 0; start < names.size();) {
        const std::string attribute(names.data() + start);
        start += attribute.size() + 1;
        if (!IsKept(attribute)) {
            continue;
        }
        hasAcl = hasAcl || attribute == AccessAcl;
        SetAttribute(to, attribute, AttributeValue(from, attribute, fromName), toName);
    }
    if (!hasAcl) {
        RemoveAttribute(to, std::string(AccessAcl), toName);
    }
}

WorkingCopy::WorkingCopy(int folder, std::string name, const ListFile& list,
                         const struct stat& status)
    : folder_(folder),
      name_(std::move(name)),
      // For its owner alone until it has the list's owner, group and ACL: the list's mode on a
      // file of another group, or with the ACL the folder's default gives every new file, would
      // let others open it while it is written, and write into the new list.
      descriptor_(OpenIn(folder, std::string(WorkingCopyName),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, name_, 0600)) {
    try {
        const struct stat copy = StatusOf(descriptor_.Get(), name_);
        device_ = copy.st_dev;
        inode_ = copy.st_ino;
        if (!TryLockList(descriptor_.Get(), name_)) {
            throw FileError(name_, "is in use by another program");
        }
        RemoveAttribute(descriptor_.Get(), std::string(AccessAcl), name_);
        TakeOwnership(list, status, copy);
    } catch (const FileError&) {
        Discard();
        throw;
    }
}

WorkingCopy::~WorkingCopy() {
    if (!complete_) {
        Discard();
    }
}

void WorkingCopy::CopyRecords(const ListFile& list, std::int64_t listLength, std::int32_t first,
                              std::int32_t last, std::int32_t target) {
    if (first > last) {
        return;
    }
    const std::int64_t from = RecordOffset(first);
    const std::int64_t to = RecordOffset(target);
    const std::int64_t size = static_cast<std::int64_t>(last - first + 1) * RecordBytes;
    std::int64_t present = std::clamp<std::int64_t>(listLength - from, 0, size);
    for (std::int64_t done = 0; done < present;) {
        const auto [data, hole] = DataAround(list.FileDescriptor(), from + done, from + present);
        if (data >= from + present) {
            break;
        }
        const std::int64_t start = data - from;
        const std::int64_t copied = CopyBytes(list, data, to + start, hole - data);
        if (copied < hole - data) {
            // The list turned out shorter than it was.
            present = start + copied;
            break;
        }
        done = hole - from;
    }
    ReachLength(to + present);
    WriteSpaces(to + present, size - present);
}

void WorkingCopy::Sync() {
    SyncFile(descriptor_.Get(), name_);
}

bool WorkingCopy::IsNamed(const std::string& name) const {
    return NameHolds(folder_, name, device_, inode_, name_);
}

Descriptor WorkingCopy::BecomeList() {
    complete_ = true;
    return std::move(descriptor_);
}

// The group first: a user may give a file any group of their own. The owner only as root.
// Changing either clears the set-id bits, and a mode set before the ACL would widen the mask of
// an ACL inherited from the folder, so the mode comes last.
void WorkingCopy::TakeOwnership(const ListFile& list, const struct stat& status,
                                const struct stat& copy) {
    const uid_t owner = EffectiveUser() == 0 ? status.st_uid : static_cast<uid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) && owner != copy.st_uid) || status.st_gid != copy.st_gid) {
        try {
            ChangeOwner(descriptor_.Get(), name_, owner, status.st_gid);
        } catch (const FileError&) {
            // A group the user no longer belongs to cannot be kept; where it had no access to the
            // list, the user's own group loses no one anything.
            if (!GrantsGroupNothing(list.FileDescriptor(), list.Name(), status)) {
                throw;
            }
        }
    }
    CopyAccess(list.FileDescriptor(), list.Name(), descriptor_.Get(), name_);
    ChangeMode(descriptor_.Get(), name_, status.st_mode & 07777);
}

std::int64_t WorkingCopy::CopyBytes(const ListFile& list, std::int64_t from, std::int64_t to,
                                    std::int64_t size) {
    // The kernel copies well only between offsets at the same place within a page; a run that
    // moves by a record's length goes faster through memory, and syncs much faster.
    if ((from - to) % PageBytes() != 0) {
        return CopyThroughMemory(list, from, to, size);
    }
    std::int64_t done = 0;
    while (done < size) {
        const std::optional<std::size_t> copied =
            CopyInKernel(list.FileDescriptor(), from + done, descriptor_.Get(), to + done,
                         static_cast<std::size_t>(size - done), name_);
        if (!copied) {
            // This file system cannot copy inside the kernel.
            return done + CopyThroughMemory(list, from + done, to + done, size - done);
        }
        if (*copied == 0) {
            return done;
        }
        done += static_cast<std::int64_t>(*copied);
    }
    return done;
}

std::int64_t WorkingCopy::CopyThroughMemory(const ListFile& list, std::int64_t from,
                                            std::int64_t to, std::int64_t size) {
    constexpr std::size_t BlockBytes = std::size_t(RecordsPerBlock) * RecordBytes;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[BlockBytes]);
    std::int64_t done = 0;
    while (done < size) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::int64_t>(BlockBytes, size - done));
        const std::size_t got =
            ReadAt(list.FileDescriptor(), list.Name(), from + done, block.get(), wanted);
        WriteAt(descriptor_.Get(), name_, to + done, block.get(), got);
        done += static_cast<std::int64_t>(got);
        if (got < wanted) {
            break;
        }
    }
    return done;
}

void WorkingCopy::ReachLength(std::int64_t length) {
    if (StatusOf(descriptor_.Get(), name_).st_size < length) {
        SetLength(descriptor_.Get(), name_, length);
    }
}

void WorkingCopy::WriteSpaces(std::int64_t offset, std::int64_t size) {
    PersonRecord::StoredForm spaces;
    spaces.fill(' ');
    for (std::int64_t done = 0; done < size;) {
        const auto part =
            static_cast<std::size_t>(std::min<std::int64_t>(RecordBytes, size - done));
        WriteAt(descriptor_.Get(), name_, offset + done, spaces.data(), part);
        done += static_cast<std::int64_t>(part);
    }
}

void WorkingCopy::Discard() {
    const std::string copy(WorkingCopyName);
    bool ours = false;
    try {
        ours = device_ != 0 && IsNamed(copy);
    } catch (const FileError&) {
    }
    descriptor_.Reset();
    if (ours) {
        try {
            RemoveName(folder_, copy, name_);
        } catch (const FileError&) {
            // Best effort: the failure that led here is the one to report.
        }
    }
}

std::string ListFile::CopyName(const std::string& copy) const {
    return place_.Linked ? place_.FolderName + "/" + copy : copy;
}

void ListFile::ClearStaleCopies() const {
    const int folder = place_.Folder.Get();
    const struct stat folderStatus = StatusOf(folder, place_.FolderName);
    for (const std::string& stale : NamesMatching(folder, place_.FolderName, WorkingCopyName)) {
        const std::string staleName = CopyName(stale);
        const std::optional<struct stat> found = StatusAt(folder, stale, staleName);
        if (!found) {
            continue;
        }
        const struct stat& status = *found;
        // A list that a symlink leads to may itself be called like the working copy; clearing
        // the old copy would then remove the list.
        if (status.st_dev == place_.Device && status.st_ino == place_.Inode) {
            throw FileError(staleName, "is the list itself, so it cannot be the working copy");
        }
        // Only the spelling that the working copy is made under stands in its way.
        const bool inTheWay = stale == WorkingCopyName;
        if (S_ISDIR(status.st_mode)) {
            if (inTheWay) {
                throw FileError(staleName, EISDIR);
            }
            continue;
        }
        if (LosesNothing(status) && MayRemove(folderStatus, status)) {
            RemoveName(folder, stale, staleName);
        } else if (inTheWay) {
            // Another user's file with no other name may be all that is left of their list.
            throw FileError(staleName, "belongs to another user, so it is left alone");
        }
    }
}

void ListFile::RemoveRecord(std::int32_t removed, std::int32_t count) {
    const int folder = place_.Folder.Get();
    CloseReplaced();
    RequireStillNamed();
    ClearStaleCopies();
    const std::string copyName = CopyName(std::string(WorkingCopyName));
    const std::string oldName = place_.RealName;
    // A list behind a symlink keeps its own name, so that the link still leads to it; so does a
    // list beside an entry called like the new name that is not the list.
    std::string newName = place_.Linked ? oldName : std::string(ListName);
    // Whether the new name is the list's own, as on a file system that ignores letter case.
    bool newNameIsTheList = newName == oldName;
    if (!newNameIsTheList) {
        std::optional<struct stat> taken;
        try {
            taken = StatusAt(folder, newName, newName);
        } catch (const FileError&) {
            // What cannot be looked at is not taken to be there.
        }
        newNameIsTheList = taken && taken->st_dev == place_.Device && taken->st_ino == place_.Inode;
        if (taken && !newNameIsTheList) {
            newName = oldName;
            newNameIsTheList = true;
        }
    }
    const struct stat list = Status();
    WorkingCopy copy(folder, copyName, *this, list);
    copy.CopyRecords(*this, list.st_size, 1, removed - 1, 1);
    copy.CopyRecords(*this, list.st_size, removed + 1, count, removed);
    copy.Sync();
    // The last look before the list is replaced: a list that another program put in its place
    // meanwhile is theirs, and the copy of the old one is dropped.
    RequireStillNamed();
    if (!copy.IsNamed(std::string(WorkingCopyName))) {
        throw FileError(copyName, "was replaced by another program");
    }
    // rename() puts the copy in place of the list in one step: there is no instant without a
    // complete list under the list's name. A new name replaces nothing: a file that came to
    // hold it while the copy was written (a sync client's) is someone else's.
    if (newNameIsTheList) {
        RenameIn(folder, std::string(WorkingCopyName), newName, copyName);
    } else if (!RenameIfFree(folder, std::string(WorkingCopyName), newName, copyName)) {
        throw FileError(newName,
                        "was made by another program while the list was rewritten, so "
                        "the list is left as it was");
    }
    // The old list stays open until CloseReplaced: the last close of a file without a name
    // frees its blocks, which for a long list takes a while, and the new list can be shown
    // first.
    replaced_ = std::exchange(descriptor_, copy.BecomeList());
    replacedName_ = oldName;
    place_.RealName = newName;
    if (!place_.Linked) {
        place_.Name = newName;
    }
    const dev_t oldDevice = std::exchange(place_.Device, copy.Device());
    const ino_t oldInode = std::exchange(place_.Inode, copy.Inode());
    // From here on the Delete is done: what fails after is told as what it is, not as a Delete
    // that failed.
    try {
        // The new name reaches the disk before the old one leaves it, so that no power cut in
        // between can leave the folder with neither.
        SyncFolder(place_, descriptor_.Get());
    } catch (const FileError& error) {
        throw FileError(error.File(),
                        "the person was deleted, but the folder could not be "
                        "synced, so a power cut may still undo it: " +
                            error.Reason());
    }
    // On a file system that ignores letter case the old name is the new one, and holds the new
    // list; otherwise it must still hold the old list to be removed.
    if (oldName != newName && !NameHolds(folder, oldName, place_.Device, place_.Inode, oldName)) {
        try {
            if (!NameHolds(folder, oldName, oldDevice, oldInode, oldName)) {
                throw FileError(oldName, "was replaced by another program");
            }
            RemoveName(folder, oldName, oldName);
            SyncFolder(place_, descriptor_.Get());
        } catch (const FileError& error) {
            throw FileError(place_.Name, "the person was deleted, but the old spelling " + oldName +
                                             " could not be removed: " + error.Reason());
        }
    }
}

void ListFile::CloseReplaced() {
    if (closingAside_.valid()) {
        closingAside_.get();
    }
    if (replaced_.IsOpen()) {
        CloseFile(replaced_, replacedName_);
    }
}

void ListFile::CloseReplacedAside() {
    if (!replaced_.IsOpen() || closingAside_.valid()) {
        return;
    }
    closingAside_ = std::async(std::launch::async,
                               [replaced = std::move(replaced_), name = replacedName_]() mutable {
                                   CloseFile(replaced, name);
                               });
}

}  // namespace giftkeeper
