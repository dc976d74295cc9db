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

#include "list/file_calls.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

constexpr int RecordBytes = PersonRecord::StoredSize;

std::int64_t RecordOffset(std::int32_t number) {
    return static_cast<std::int64_t>(number - 1) * RecordBytes;
}

// Only a regular file holds records: a folder, a device or a pipe is refused.
void RequireRegularFile(const struct stat& status, const std::string& name) {
    if (S_ISDIR(status.st_mode)) {
        throw FileError(name, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(name, "not a regular file");
    }
}

// The list found at `place`, opened for records: the file opened must be the file found, and
// a symlink put in its place in the meantime is not followed.
Descriptor OpenFound(const ListPlace& place, int access = O_RDWR) {
    Descriptor descriptor =
        OpenIn(place.folder.Get(), place.realName, access | O_NOFOLLOW, place.name);
    struct stat status;
    if (fstat(descriptor.Get(), &status) != 0 || status.st_dev != place.device ||
        status.st_ino != place.inode) {
        throw FileError(place.name, "was replaced while it was being opened");
    }
    return descriptor;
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

bool SameFile(int folder, const std::string& a, const std::string& b) {
    struct stat first, second;
    return fstatat(folder, a.c_str(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(folder, b.c_str(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
    WorkingCopy(int folder, std::string name, const struct stat& list)
        : folder_(folder),
          name_(std::move(name)),
          descriptor_(OpenIn(folder, std::string(WorkingCopyName),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, name_, list.st_mode & 07777)) {
        try {
            TakeOwnership(list);
        } catch (const FileError&) {
            descriptor_.Reset();
            unlinkat(folder_, std::string(WorkingCopyName).c_str(), 0);
            throw;
        }
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy() {
        descriptor_.Reset();
        if (!complete_) {
            unlinkat(folder_, std::string(WorkingCopyName).c_str(), 0);
        }
    }

    // Copies records first..last of `list` into the copy from record `target` on. The part of
    // them that lies past the end of the list is written as spaces, as it reads.
    void CopyRecords(const ListFile& list, std::int64_t listLength, std::int32_t first,
                     std::int32_t last, std::int32_t target) {
        if (first > last) {
            return;
        }
        const std::int64_t from = RecordOffset(first);
        const std::int64_t to = RecordOffset(target);
        const std::int64_t size = static_cast<std::int64_t>(last - first + 1) * RecordBytes;
        const std::int64_t present = std::clamp<std::int64_t>(listLength - from, 0, size);
        const std::int64_t copied = CopyBytes(list, from, to, present);
        WriteSpaces(to + copied, size - copied);
    }

    // Flushes and closes the copy; from here on it is a complete list and is kept. Gives its
    // status, by which the list reopened after the rename is known to be this file.
    struct stat Finish() {
        SyncFile(descriptor_.Get(), name_);
        const struct stat status = StatusOf(descriptor_.Get(), name_);
        CloseFile(descriptor_, name_);
        complete_ = true;
        return status;
    }

  private:
    // The group first: a user may give a file any group of their own. The owner only as root.
    // Changing either clears the set-id bits, so the mode comes last.
    void TakeOwnership(const struct stat& list) {
        const struct stat copy = StatusOf(descriptor_.Get(), name_);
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

    int folder_;
    std::string name_;
    Descriptor descriptor_;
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

// Fills in where the list named `name` in the working directory lives.
void PlaceNamed(ListPlace& place, const Descriptor& working, const std::string& name) {
    place.name = name;
    const Descriptor entry = OpenIn(working.Get(), name, O_PATH | O_NOFOLLOW, name);
    const struct stat entryStatus = StatusOf(entry.Get(), name);
    if (!S_ISLNK(entryStatus.st_mode)) {
        RequireRegularFile(entryStatus, name);
        place.folder = Duplicate(working.Get(), place.folderName);
        place.realName = name;
        place.device = entryStatus.st_dev;
        place.inode = entryStatus.st_ino;
        return;
    }
    // A symlink: the list is the file it leads to, and lives in that file's folder.
    const Descriptor target = OpenIn(working.Get(), name, O_PATH, name);
    const struct stat status = StatusOf(target.Get(), name);
    RequireRegularFile(status, name);
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(target.Get());
    const ssize_t length = readlink(self.c_str(), path, sizeof path - 1);
    if (length <= 0) {
        throw FileError(name, errno);
    }
    auto [folderName, realName] = SplitPath(std::string(path, static_cast<std::size_t>(length)));
    place.folder = OpenIn(AT_FDCWD, folderName, O_RDONLY | O_DIRECTORY, folderName);
    struct stat found;
    if (fstatat(place.folder.Get(), realName.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        found.st_dev != status.st_dev || found.st_ino != status.st_ino) {
        throw FileError(name, "was replaced while it was being opened");
    }
    place.folderName = std::move(folderName);
    place.realName = std::move(realName);
    place.linked = true;
    place.device = status.st_dev;
    place.inode = status.st_ino;
}

}  // namespace

ListPlace FindList() {
    ListPlace place;
    const Descriptor working = OpenWorkingDirectory();
    place.folderName = WorkingDirectoryName();
    const std::vector<std::string> lists =
        NamesMatching(working.Get(), place.folderName, ListName, CreatedListName);
    if (lists.empty()) {
        place.folder = Duplicate(working.Get(), place.folderName);
        return place;
    }
    PlaceNamed(place, working, lists.front());
    return place;
}

ListFile ListFile::OpenList() {
    return OpenList(FindList());
}

ListFile ListFile::OpenList(ListPlace place) {
    if (!place.name.empty()) {
        Descriptor descriptor = OpenFound(place);
        return ListFile(std::move(descriptor), std::move(place));
    }
    const int folder = place.folder.Get();
    const std::string created(CreatedListName);
    for (const std::string& copy : NamesMatching(folder, place.folderName, WorkingCopyName)) {
        const Descriptor candidate = OpenIn(folder, copy, O_PATH | O_NOFOLLOW, copy);
        const struct stat status = StatusOf(candidate.Get(), copy);
        if (!IsOwnWorkingCopy(status)) {
            continue;
        }
        // With no list beside it, a working copy is the complete result of a removal that was
        // cut short between putting the copy in place of the list and its new name.
        if (renameat2(folder, copy.c_str(), folder, created.c_str(), RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || renameat(folder, copy.c_str(), folder, created.c_str()) != 0)) {
            throw FileError(copy, errno);
        }
        SyncFolder(place);
        place.name = place.realName = created;
        place.device = status.st_dev;
        place.inode = status.st_ino;
        Descriptor descriptor = OpenFound(place);
        return ListFile(std::move(descriptor), std::move(place));
    }
    // The list holds other people's phone numbers and addresses: for its owner's eyes only.
    Descriptor descriptor = OpenIn(folder, created, O_RDWR | O_CREAT | O_EXCL, created, 0600);
    place.name = place.realName = created;
    ListFile list(std::move(descriptor), std::move(place));
    // Records saved into it later are on the disk only if its name is too.
    SyncFolder(list.place_);
    return list;
}

ListFile ListFile::OpenExisting(const std::string& name) {
    ListPlace place;
    const Descriptor working = OpenWorkingDirectory();
    place.folderName = WorkingDirectoryName();
    PlaceNamed(place, working, name);
    Descriptor descriptor = OpenFound(place);
    return ListFile(std::move(descriptor), std::move(place));
}

ListFile ListFile::OpenForReading(ListPlace place) {
    Descriptor descriptor = OpenFound(place, O_RDONLY);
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
            const auto [data, hole] = DataAround(offset, length);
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

std::pair<std::int64_t, std::int64_t> ListFile::DataAround(std::int64_t offset,
                                                           std::int64_t length) const {
    const off_t data = lseek(descriptor_.Get(), static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but hole up to the end. Anything else: the file system cannot tell,
        // and all of it is read.
        return errno == ENXIO ? std::pair{length, length} : std::pair{offset, length};
    }
    const off_t hole = lseek(descriptor_.Get(), data, SEEK_HOLE);
    return {data, hole < 0 ? length : std::min<std::int64_t>(hole, length)};
}

void ListFile::Flush() {
    SyncFile(descriptor_.Get(), place_.name);
}

void ListFile::Close() {
    CloseFile(descriptor_, place_.name);
}

void ListFile::RemoveRecord(std::int32_t removed, std::int32_t count) {
    const int folder = place_.folder.Get();
    for (const std::string& stale : NamesMatching(folder, place_.folderName, WorkingCopyName)) {
        // A list that a symlink leads to may itself be called like the working copy; clearing
        // the old copy would then remove the list.
        struct stat status;
        if (fstatat(folder, stale.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_dev == place_.device && status.st_ino == place_.inode) {
            throw FileError(CopyName(stale),
                            "is the list itself, so it cannot be the working copy");
        }
        if (unlinkat(folder, stale.c_str(), 0) != 0 && errno != ENOENT) {
            throw FileError(CopyName(stale), errno);
        }
    }
    const std::string copyName = CopyName(std::string(WorkingCopyName));
    struct stat written;
    {
        const struct stat list = Status();
        WorkingCopy copy(folder, copyName, list);
        copy.CopyRecords(*this, list.st_size, 1, removed - 1, 1);
        copy.CopyRecords(*this, list.st_size, removed + 1, count, removed);
        written = copy.Finish();
    }
    const std::string oldName = place_.realName;
    Close();
    // A list behind a symlink keeps its own name, so that the link still leads to it.
    const std::string newName = place_.linked ? oldName : std::string(ListName);
    // rename() puts the copy in place of the list in one step: there is no instant without a
    // complete list under the list's name.
    if (renameat(folder, std::string(WorkingCopyName).c_str(), folder, newName.c_str()) != 0) {
        throw FileError(copyName, errno);
    }
    // The new name reaches the disk before the old one leaves it, so that no power cut in
    // between can leave the folder with neither.
    SyncFolder(place_);
    if (oldName != newName && !SameFile(folder, oldName, newName)) {
        if (unlinkat(folder, oldName.c_str(), 0) != 0 && errno != ENOENT) {
            throw FileError(oldName, errno);
        }
        SyncFolder(place_);
    }
    if (!place_.linked) {
        place_.name = newName;
    }
    place_.realName = newName;
    place_.device = written.st_dev;
    place_.inode = written.st_ino;
    descriptor_ = OpenFound(place_);
}

}  // namespace giftkeeper
