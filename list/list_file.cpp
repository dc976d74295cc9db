// SPDX-License-Identifier: GPL-3.0-or-later
// Opening, counting, reading and writing the list file, and the rewrite that removes a record.
// The system calls themselves, with their retries and errors, are in file_calls.
#include "list/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "list/file_access.h"
#include "list/file_calls.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

constexpr int RecordBytes = PersonRecord::StoredSize;

std::int64_t RecordOffset(std::int32_t number) {
    return static_cast<std::int64_t>(number - 1) * RecordBytes;
}

// Fills `stored` from the file at `offset`; whatever lies past the end of the file reads as
// spaces.
void ReadStored(int descriptor, const std::string& name, std::int64_t offset,
                PersonRecord::StoredForm& stored) {
    const std::size_t got = ReadAt(descriptor, name, offset, stored.data(), stored.size());
    std::fill(stored.begin() + got, stored.end(), static_cast<unsigned char>(' '));
}

// Large reads of whole records, for scanning and copying: about 1 MiB.
constexpr std::int32_t RecordsPerBlock = 1304;

// Makes a rename or a new name in the list's folder last through a power cut.
void SyncFolder(const ListPlace& place) {
    SyncFile(place.folder.Get(), place.folderName);
}

// Whether `name` in `folder` is the file `device`/`inode` (not following a link). A name that is
// gone is not; any other failure to look is raised, naming `message`.
bool Holds(int folder, const std::string& name, dev_t device, ino_t inode,
           const std::string& message) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw FileError(message, errno);
    }
    return status.st_dev == device && status.st_ino == inode;
}

// A working copy left with no list beside it is taken as the list only when it is a plain file
// of the user's own with no other name: anything else may have been put there by someone who
// can write to the folder, to have the program write wherever it leads.
bool IsOwnWorkingCopy(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

// The working copy being written; unless it is released to become the list, it is closed and
// removed again so that a failed removal leaves no half-written copy behind.
class WorkingCopy {
  public:
    // Created afresh in the list's folder, never through a symlink, with the group, the owner
    // where the system allows it, and the permissions of the list it replaces, so that a removal
    // neither widens the list's access nor takes it from anyone who had it.
    // It is locked from the start, as the list it will become.
    WorkingCopy(int folder, std::string name, const ListFile& list, const struct stat& status)
        : folder_(folder),
          name_(std::move(name)),
          descriptor_(OpenIn(folder, std::string(WorkingCopyName),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, name_,
                             status.st_mode & 07777)) {
        try {
            const struct stat copy = StatusOf(descriptor_.Get(), name_);
            device_ = copy.st_dev;
            inode_ = copy.st_ino;
            if (!TryLockList(descriptor_.Get(), name_)) {
                throw FileError(name_, "is in use by another program");
            }
            TakeOwnership(status, copy);
            CopyAccess(list.Number(), list.Name(), descriptor_.Get(), name_);
        } catch (const FileError&) {
            Discard();
            throw;
        }
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy() {
        if (!complete_) {
            Discard();
        }
    }

    // Copies records first..last of `list` into the copy from record `target` on. The part of
    // them that lies past the end of the list is written as spaces, as it reads. Of a sparse
    // list only the data is copied: its holes stay holes, which read as the same NUL bytes.
    void CopyRecords(const ListFile& list, std::int64_t listLength, std::int32_t first,
                     std::int32_t last, std::int32_t target) {
        if (first > last) {
            return;
        }
        const std::int64_t from = RecordOffset(first);
        const std::int64_t to = RecordOffset(target);
        const std::int64_t size = static_cast<std::int64_t>(last - first + 1) * RecordBytes;
        std::int64_t present = std::clamp<std::int64_t>(listLength - from, 0, size);
        for (std::int64_t done = 0; done < present;) {
            const auto [data, hole] = DataAround(list.Number(), from + done, from + present);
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

    // Flushes the copy to the disk.
    void Sync() { SyncFile(descriptor_.Get(), name_); }

    // Whether `name` in the folder is this copy.
    bool IsNamed(const std::string& name) const {
        return Holds(folder_, name, device_, inode_, name_);
    }

    // Once the copy has taken the list's name it is the list, and is kept: its descriptor,
    // still locked, is the list's from here on.
    Descriptor BecomeList() {
        complete_ = true;
        return std::move(descriptor_);
    }
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }

  private:
    // The group first: a user may give a file any group of their own. The owner only as root.
    // Changing either clears the set-id bits, so the mode comes last.
    void TakeOwnership(const struct stat& list, const struct stat& copy) {
        const uid_t owner = geteuid() == 0 ? list.st_uid : static_cast<uid_t>(-1);
        if ((owner != static_cast<uid_t>(-1) && owner != copy.st_uid) ||
            list.st_gid != copy.st_gid) {
            if (fchown(descriptor_.Get(), owner, list.st_gid) != 0) {
                throw FileError(name_, errno);
            }
        }
        if (fchmod(descriptor_.Get(), list.st_mode & 07777) != 0) {
            throw FileError(name_, errno);
        }
    }

    // Gives the bytes copied: `size`, or fewer if the list turned out shorter.
    std::int64_t CopyBytes(const ListFile& list, std::int64_t from, std::int64_t to,
                           std::int64_t size) {
        // The kernel copies well only between offsets at the same place within a page; a run
        // that moves by a record's length goes faster through memory, and syncs much faster.
        static const long pageBytes = sysconf(_SC_PAGESIZE);
        if ((from - to) % pageBytes != 0) {
            return CopyThroughMemory(list, from, to, size);
        }
        std::int64_t done = 0;
        while (done < size) {
            off_t in = static_cast<off_t>(from + done);
            off_t out = static_cast<off_t>(to + done);
            const ssize_t copied = copy_file_range(list.Number(), &in, descriptor_.Get(), &out,
                                                   static_cast<std::size_t>(size - done), 0);
            if (copied > 0) {
                done += copied;
            } else if (copied == 0) {
                return done;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                       errno == EINVAL) {
                // This file system cannot copy inside the kernel.
                return done + CopyThroughMemory(list, from + done, to + done, size - done);
            } else {
                throw FileError(name_, errno);
            }
        }
        return done;
    }

    std::int64_t CopyThroughMemory(const ListFile& list, std::int64_t from, std::int64_t to,
                                   std::int64_t size) {
        constexpr std::size_t BlockBytes = std::size_t(RecordsPerBlock) * RecordBytes;
        const std::unique_ptr<unsigned char[]> block(new unsigned char[BlockBytes]);
        std::int64_t done = 0;
        while (done < size) {
            const auto wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(BlockBytes, size - done));
            const std::size_t got =
                ReadAt(list.Number(), list.Name(), from + done, block.get(), wanted);
            WriteAt(descriptor_.Get(), name_, to + done, block.get(), got);
            done += static_cast<std::int64_t>(got);
            if (got < wanted) {
                break;
            }
        }
        return done;
    }

    // A copy whose last part is a hole is given its length without writing the hole.
    void ReachLength(std::int64_t length) {
        if (StatusOf(descriptor_.Get(), name_).st_size < length &&
            ftruncate(descriptor_.Get(), static_cast<off_t>(length)) != 0) {
            throw FileError(name_, errno);
        }
    }

    void WriteSpaces(std::int64_t offset, std::int64_t size) {
        PersonRecord::StoredForm spaces;
        spaces.fill(' ');
        for (std::int64_t done = 0; done < size;) {
            const auto part =
                static_cast<std::size_t>(std::min<std::int64_t>(RecordBytes, size - done));
            WriteAt(descriptor_.Get(), name_, offset + done, spaces.data(), part);
            done += static_cast<std::int64_t>(part);
        }
    }

    // Removes the copy, if the name still holds it: a copy that someone else put in its place
    // is theirs.
    void Discard() {
        const std::string copy(WorkingCopyName);
        bool ours = false;
        try {
            ours = device_ != 0 && IsNamed(copy);
        } catch (const FileError&) {
        }
        descriptor_.Reset();
        if (ours) {
            unlinkat(folder_, copy.c_str(), 0);
        }
    }

    int folder_;
    std::string name_;
    Descriptor descriptor_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool complete_ = false;
};

}  // namespace

std::int64_t RoundedRecordCount(std::int64_t length, std::int32_t recordLength) {
    std::int64_t count = length / recordLength;
    const std::int64_t twiceRemainder = 2 * (length % recordLength);
    if (twiceRemainder > recordLength || (twiceRemainder == recordLength && count % 2 == 1)) {
        ++count;
    }
    return count == 0 ? 1 : count;
}

namespace {

// How often start-up looks for the list again when its name changed between finding and
// locking it: each time means another program replaced the list in that instant.
constexpr int OpenAttempts = 8;

// A new list is for its owner's eyes only, whatever the umask; root making one in somebody's
// folder makes it theirs, so that they can open it after.
void MakeOwnList(int list, const std::string& name, const ListPlace& place) {
    const struct stat folder = StatusOf(place.folder.Get(), place.folderName);
    if (geteuid() == 0 && folder.st_uid != 0 && fchown(list, folder.st_uid, folder.st_gid) != 0) {
        throw FileError(name, errno);
    }
    if (fchmod(list, 0600) != 0) {
        throw FileError(name, errno);
    }
}

}  // namespace

ListFile ListFile::OpenList() {
    return OpenList(FindList());
}

std::optional<ListFile> ListFile::OpenListOrRace(ListPlace place) {
    if (!place.name.empty()) {
        Descriptor descriptor =
            OpenIn(place.folder.Get(), place.realName, O_RDWR | O_NOFOLLOW, place.name);
        const struct stat status = StatusOf(descriptor.Get(), place.name);
        if (status.st_dev != place.device || status.st_ino != place.inode) {
            return std::nullopt;
        }
        return ListFile(std::move(descriptor), std::move(place));
    }
    const int folder = place.folder.Get();
    const std::string created(CreatedListName);
    for (const std::string& copy : NamesMatching(folder, place.folderName, WorkingCopyName)) {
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
            return std::nullopt;
        }
        if (!TryLockList(descriptor.Get(), copy)) {
            throw FileError(copy, "is in use by another program");
        }
        if (renameat2(folder, copy.c_str(), folder, created.c_str(), RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || renameat(folder, copy.c_str(), folder, created.c_str()) != 0)) {
            if (errno == EEXIST) {
                return std::nullopt;
            }
            throw FileError(copy, errno);
        }
        if (!Holds(folder, created, status.st_dev, status.st_ino, created)) {
            // Put back what was renamed, unless something has taken the copy's name since.
            renameat2(folder, created.c_str(), folder, copy.c_str(), RENAME_NOREPLACE);
            throw FileError(copy, "was replaced by another program while it became the list");
        }
        SyncFolder(place);
        place.name = place.realName = created;
        place.device = status.st_dev;
        place.inode = status.st_ino;
        return ListFile(std::move(descriptor), std::move(place));
    }
    Descriptor descriptor;
    try {
        descriptor = OpenIn(folder, created, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, created, 0600);
    } catch (const FileError&) {
        struct stat status;
        if (fstatat(folder, created.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // Another start made it first.
            return std::nullopt;
        }
        throw;
    }
    const struct stat status = StatusOf(descriptor.Get(), created);
    place.name = place.realName = created;
    place.device = status.st_dev;
    place.inode = status.st_ino;
    if (!TryLockList(descriptor.Get(), created)) {
        return std::nullopt;
    }
    MakeOwnList(descriptor.Get(), created, place);
    ListFile list(std::move(descriptor), std::move(place));
    // Records saved into it later are on the disk only if its name is too.
    SyncFolder(list.place_);
    return list;
}

ListFile ListFile::OpenList(ListPlace place) {
    const std::string name = place.name.empty() ? std::string(CreatedListName) : place.name;
    std::optional<ListFile> list = OpenListOrRace(std::move(place));
    if (!list) {
        throw FileError(name, "was replaced while it was being opened");
    }
    return std::move(*list);
}

std::optional<ListFile> ListFile::OpenLocked(ListPlace* heldElsewhere) {
    for (int attempt = 1;; ++attempt) {
        ListPlace place = FindList();
        const std::string name = place.name.empty() ? std::string(CreatedListName) : place.name;
        std::optional<ListFile> list = OpenListOrRace(std::move(place));
        if (list) {
            if (!TryLockList(list->Number(), list->Name())) {
                if (heldElsewhere) {
                    *heldElsewhere = std::move(list->place_);
                }
                return std::nullopt;
            }
            if (list->IsStillNamed()) {
                return list;
            }
        }
        if (attempt == OpenAttempts) {
            throw FileError(name, "was replaced while it was being opened");
        }
    }
}

bool ListFile::IsStillNamed() const {
    return Holds(place_.folder.Get(), place_.realName, place_.device, place_.inode, place_.name);
}

void ListFile::RequireStillNamed() const {
    if (!IsStillNamed()) {
        throw FileError(place_.name, "was replaced by another program");
    }
}

ListFile ListFile::OpenExisting(const std::string& name) {
    const Descriptor working = OpenWorkingDirectory();
    return OpenList(PlaceOfName(working.Get(), WorkingDirectoryName(), name));
}

ListFile ListFile::OpenForReading(ListPlace place) {
    Descriptor descriptor =
        OpenIn(place.folder.Get(), place.realName, O_RDONLY | O_NOFOLLOW, place.name);
    const struct stat status = StatusOf(descriptor.Get(), place.name);
    if (status.st_dev != place.device || status.st_ino != place.inode) {
        throw FileError(place.name, "was replaced while it was being opened");
    }
    return ListFile(std::move(descriptor), std::move(place));
}

std::int64_t ListFile::Length() const {
    return Status().st_size;
}

struct stat ListFile::Status() const {
    return StatusOf(descriptor_.Get(), place_.name);
}

std::string ListFile::CopyName(const std::string& copy) const {
    return place_.linked ? place_.folderName + "/" + copy : copy;
}

std::int32_t ListFile::CountRecords(std::int32_t recordLength) const {
    const std::int64_t count = RoundedRecordCount(Length(), recordLength);
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw FileError(place_.name, "holds more records than a list can number");
    }
    return static_cast<std::int32_t>(count);
}

PersonRecord ListFile::ReadRecord(std::int32_t number) const {
    PersonRecord::StoredForm stored;
    ReadStored(descriptor_.Get(), place_.name, RecordOffset(number), stored);
    return PersonRecord::FromStored(stored);
}

void ListFile::WriteRecord(std::int32_t number, const PersonRecord& record) {
    WriteRecords(number, std::span(&record, 1));
}

void ListFile::WriteRecords(std::int32_t first, std::span<const PersonRecord> records) {
    RequireStillNamed();
    const std::int64_t offset = RecordOffset(first);
    const std::size_t size = records.size() * RecordBytes;
    std::vector<unsigned char> stored(size);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const PersonRecord::StoredForm one = records[index].ToStored();
        std::copy(one.begin(), one.end(), stored.begin() + index * RecordBytes);
    }
    // What the write replaces, so that a write that fails part-way can put it back and leave
    // the file as it was.
    const std::int64_t oldLength = Length();
    const auto replacedSize = static_cast<std::size_t>(
        std::clamp<std::int64_t>(oldLength - offset, 0, static_cast<std::int64_t>(size)));
    std::vector<unsigned char> replaced(replacedSize);
    ReadAt(descriptor_.Get(), place_.name, offset, replaced.data(), replacedSize);
    try {
        WriteAt(descriptor_.Get(), place_.name, offset, stored.data(), size);
        SyncData(descriptor_.Get(), place_.name);
    } catch (const FileError&) {
        // Best effort: the write's own error is the one that counts.
        if (replacedSize > 0) {
            [[maybe_unused]] const ssize_t restored = pwrite(
                descriptor_.Get(), replaced.data(), replacedSize, static_cast<off_t>(offset));
        }
        [[maybe_unused]] const int truncated =
            ftruncate(descriptor_.Get(), static_cast<off_t>(oldLength));
        throw;
    }
}

std::int32_t ListFile::FindRecord(std::int32_t count, const RecordTest& matches) const {
    const std::int64_t length = Length();
    // A hole in a sparse file reads as NUL bytes. When a record of NULs is not the one looked
    // for, no record that lies wholly in a hole is, and the holes are skipped unread.
    PersonRecord::StoredForm zeros;
    zeros.fill(0);
    const bool skipHoles = !matches(zeros.data());
    const std::size_t blockRecords = static_cast<std::size_t>(std::min(count, RecordsPerBlock));
    const std::unique_ptr<unsigned char[]> block(new unsigned char[blockRecords * RecordBytes]);
    for (std::int64_t first = 1; first <= count;) {
        const std::int64_t offset = (first - 1) * RecordBytes;
        if (offset >= length) {
            // Every record from here on is past the end and reads as the same blank record.
            PersonRecord::StoredForm blank;
            blank.fill(' ');
            return matches(blank.data()) ? static_cast<std::int32_t>(first) : 0;
        }
        std::int64_t records = std::min<std::int64_t>(RecordsPerBlock, count - first + 1);
        if (skipHoles) {
            const auto [data, hole] = DataAround(descriptor_.Get(), offset, length);
            // The record that holds the next byte of data; those before it are all hole.
            const std::int64_t dataRecord = data / RecordBytes + 1;
            if (dataRecord > first) {
                first = dataRecord;
                continue;
            }
            // Up to the record that holds the last byte before the next hole.
            const std::int64_t lastRecord = (hole + RecordBytes - 1) / RecordBytes;
            records = std::clamp<std::int64_t>(lastRecord - first + 1, 1, records);
        }
        const std::size_t wanted = static_cast<std::size_t>(records) * RecordBytes;
        const std::size_t got = ReadAt(descriptor_.Get(), place_.name, offset, block.get(), wanted);
        std::fill(block.get() + got, block.get() + wanted, static_cast<unsigned char>(' '));
        for (std::int64_t index = 0; index < records; ++index) {
            if (matches(block.get() + index * RecordBytes)) {
                return static_cast<std::int32_t>(first + index);
            }
        }
        first += records;
    }
    return 0;
}

void ListFile::Flush() {
    SyncFile(descriptor_.Get(), place_.name);
}

void ListFile::Close() {
    CloseFile(descriptor_, place_.name);
}

void ListFile::ClearStaleCopies() const {
    const int folder = place_.folder.Get();
    for (const std::string& stale : NamesMatching(folder, place_.folderName, WorkingCopyName)) {
        const std::string staleName = CopyName(stale);
        struct stat status;
        if (fstatat(folder, stale.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw FileError(staleName, errno);
        }
        // A list that a symlink leads to may itself be called like the working copy; clearing
        // the old copy would then remove the list.
        if (status.st_dev == place_.device && status.st_ino == place_.inode) {
            throw FileError(staleName, "is the list itself, so it cannot be the working copy");
        }
        // Only what start-up would take as a list of the user's own is the user's to clear:
        // another user's copy may be all that is left of their list.
        if (!IsOwnWorkingCopy(status)) {
            if (S_ISDIR(status.st_mode)) {
                throw FileError(staleName, EISDIR);
            }
            throw FileError(staleName, S_ISLNK(status.st_mode) ? "is a symlink, so it is left alone"
                                       : !S_ISREG(status.st_mode)
                                           ? "not a regular file, so it is left alone"
                                       : status.st_uid != geteuid()
                                           ? "belongs to another user, so it is left alone"
                                           : "has another name as well, so it is left alone");
        }
        if (unlinkat(folder, stale.c_str(), 0) != 0 && errno != ENOENT) {
            throw FileError(staleName, errno);
        }
    }
}

void ListFile::RemoveRecord(std::int32_t removed, std::int32_t count) {
    const int folder = place_.folder.Get();
    RequireStillNamed();
    ClearStaleCopies();
    const std::string copyName = CopyName(std::string(WorkingCopyName));
    const std::string oldName = place_.realName;
    // A list behind a symlink keeps its own name, so that the link still leads to it; so does a
    // list beside an entry called like the new name that is not the list.
    std::string newName = place_.linked ? oldName : std::string(ListName);
    struct stat taken;
    if (newName != oldName && fstatat(folder, newName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 &&
        (taken.st_dev != place_.device || taken.st_ino != place_.inode)) {
        newName = oldName;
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
    // complete list under the list's name.
    if (renameat(folder, std::string(WorkingCopyName).c_str(), folder, newName.c_str()) != 0) {
        throw FileError(copyName, errno);
    }
    Descriptor old = std::exchange(descriptor_, copy.BecomeList());
    place_.realName = newName;
    if (!place_.linked) {
        place_.name = newName;
    }
    const dev_t oldDevice = std::exchange(place_.device, copy.Device());
    const ino_t oldInode = std::exchange(place_.inode, copy.Inode());
    // The new name reaches the disk before the old one leaves it, so that no power cut in
    // between can leave the folder with neither.
    SyncFolder(place_);
    // On a file system that ignores letter case the old name is the new one, and holds the new
    // list; otherwise it must still hold the old list to be removed.
    if (oldName != newName && !Holds(folder, oldName, place_.device, place_.inode, oldName)) {
        if (!Holds(folder, oldName, oldDevice, oldInode, oldName)) {
            throw FileError(oldName, "was replaced by another program");
        }
        if (unlinkat(folder, oldName.c_str(), 0) != 0 && errno != ENOENT) {
            throw FileError(oldName, errno);
        }
        SyncFolder(place_);
    }
    CloseFile(old, oldName);
}

}  // namespace giftkeeper
