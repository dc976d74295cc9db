// Opening, counting, reading and writing the list file, and the rewrite that removes a record.
#include "list/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "list/file_names.h"

namespace giftkeeper {
namespace {

constexpr int RecordBytes = PersonRecord::StoredSize;

std::int64_t RecordOffset(std::int32_t number) {
    return static_cast<std::int64_t>(number - 1) * RecordBytes;
}

int OpenFile(const std::string& name, int flags, mode_t mode = 0) {
    int descriptor;
    do {
        descriptor = open(name.c_str(), flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        throw FileError(name, errno);
    }
    return descriptor;
}

// Reads up to `size` bytes at `offset`; fewer only at the end of the file. Gives the count.
std::size_t ReadBytes(int descriptor, const std::string& name, std::int64_t offset,
                      unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            pread(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError(name, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void WriteBytes(int descriptor, const std::string& name, std::int64_t offset,
                const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            pwrite(descriptor, data + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            throw FileError(name, errno);
        }
        if (put == 0) {
            throw FileError(name, EIO);
        }
        done += static_cast<std::size_t>(put);
    }
}

// Fills `stored` from the file at `offset`; whatever lies past the end of the file reads as
// spaces.
void ReadStored(int descriptor, const std::string& name, std::int64_t offset,
                PersonRecord::StoredForm& stored) {
    const std::size_t got = ReadBytes(descriptor, name, offset, stored.data(), stored.size());
    std::fill(stored.begin() + got, stored.end(), static_cast<unsigned char>(' '));
}

// Large reads of whole records, for scanning and copying: about 1 MiB.
constexpr std::int32_t RecordsPerBlock = 1304;

void SyncFile(int descriptor, const std::string& name) {
    if (fsync(descriptor) != 0) {
        throw FileError(name, errno);
    }
}

void CloseFile(int descriptor, const std::string& name) {
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (close(descriptor) != 0 && errno != EINTR) {
        throw FileError(name, errno);
    }
}

void RemoveName(const std::string& name) {
    if (unlink(name.c_str()) != 0 && errno != ENOENT) {
        throw FileError(name, errno);
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        throw FileError(from, errno);
    }
}

// Makes a rename or a new name in the working directory last through a power cut.
void SyncWorkingDirectory() {
    const int directory = OpenWorkingDirectory();
    const std::string name = WorkingDirectoryName();
    if (fsync(directory) != 0) {
        const int reason = errno;
        close(directory);
        throw FileError(name, reason);
    }
    CloseFile(directory, name);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The working copy being written; unless it is released to become the list, it is closed and
// removed again so that a failed removal leaves no half-written copy behind.
class WorkingCopy {
  public:
    // Created afresh, never through a symlink, with the permissions of the list it replaces, so
    // that a removal never widens them.
    explicit WorkingCopy(mode_t permissions)
        : name_(WorkingCopyName),
          descriptor_(OpenFile(name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, permissions)) {
        if (fchmod(descriptor_, permissions) != 0) {
            const int reason = errno;
            close(descriptor_);
            unlink(name_.c_str());
            throw FileError(name_, reason);
        }
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (!complete_) {
            unlink(name_.c_str());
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

    // Flushes and closes the copy; from here on it is a complete list and is kept.
    void Finish() {
        SyncFile(descriptor_, name_);
        const int descriptor = std::exchange(descriptor_, -1);
        CloseFile(descriptor, name_);
        complete_ = true;
    }

  private:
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
            const ssize_t copied = copy_file_range(list.Number(), &in, descriptor_, &out,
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
                ReadBytes(list.Number(), list.Name(), from + done, block.get(), wanted);
            WriteBytes(descriptor_, name_, to + done, block.get(), got);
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
            WriteBytes(descriptor_, name_, offset + done, spaces.data(), part);
            done += static_cast<std::int64_t>(part);
        }
    }

    std::string name_;
    int descriptor_;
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

ListFile::ListFile(ListFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), name_(std::move(other.name_)) {}

ListFile& ListFile::operator=(ListFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

ListFile::~ListFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

ListFile ListFile::OpenList() {
    const std::vector<std::string> lists = NamesMatching(ListName, CreatedListName);
    if (!lists.empty()) {
        return OpenExisting(lists.front());
    }
    const std::vector<std::string> copies = NamesMatching(WorkingCopyName);
    const std::string created(CreatedListName);
    if (!copies.empty()) {
        // With no list beside it, a working copy is the complete result of a removal that was
        // cut short between putting the copy in place of the list and its new name.
        RenameFile(copies.front(), created);
        SyncWorkingDirectory();
        return OpenExisting(created);
    }
    // The list holds other people's phone numbers and addresses: for its owner's eyes only.
    ListFile list(OpenFile(created, O_RDWR | O_CREAT | O_EXCL, 0600), created);
    // Records saved into it later are on the disk only if its name is too.
    SyncWorkingDirectory();
    return list;
}

ListFile ListFile::OpenExisting(const std::string& name) {
    return ListFile(OpenFile(name, O_RDWR), name);
}

std::int64_t ListFile::Length() const {
    return Status().st_size;
}

mode_t ListFile::Permissions() const {
    return Status().st_mode & 07777;
}

struct stat ListFile::Status() const {
    struct stat status;
    if (fstat(descriptor_, &status) != 0) {
        throw FileError(name_, errno);
    }
    return status;
}

std::int32_t ListFile::CountRecords(std::int32_t recordLength) const {
    const std::int64_t count = RoundedRecordCount(Length(), recordLength);
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw FileError(name_, "holds more records than a list can number");
    }
    return static_cast<std::int32_t>(count);
}

PersonRecord ListFile::ReadRecord(std::int32_t number) const {
    PersonRecord::StoredForm stored;
    ReadStored(descriptor_, name_, RecordOffset(number), stored);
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
    ReadBytes(descriptor_, name_, offset, replaced.data(), replacedSize);
    try {
        WriteBytes(descriptor_, name_, offset, stored.data(), size);
        if (fdatasync(descriptor_) != 0) {
            throw FileError(name_, errno);
        }
    } catch (const FileError&) {
        // Best effort: the write's own error is the one that counts.
        if (replacedSize > 0) {
            [[maybe_unused]] const ssize_t restored =
                pwrite(descriptor_, replaced.data(), replacedSize, static_cast<off_t>(offset));
        }
        [[maybe_unused]] const int truncated =
            ftruncate(descriptor_, static_cast<off_t>(oldLength));
        throw;
    }
}

std::int32_t ListFile::FindRecord(std::int32_t count, const RecordTest& matches) const {
    const std::int64_t length = Length();
    const std::size_t blockRecords = static_cast<std::size_t>(std::min(count, RecordsPerBlock));
    const std::unique_ptr<unsigned char[]> block(new unsigned char[blockRecords * RecordBytes]);
    for (std::int64_t first = 1; first <= count; first += RecordsPerBlock) {
        const std::int64_t offset = (first - 1) * RecordBytes;
        if (offset >= length) {
            // Every record from here on is past the end and reads as the same blank record.
            PersonRecord::StoredForm blank;
            blank.fill(' ');
            return matches(blank.data()) ? static_cast<std::int32_t>(first) : 0;
        }
        const auto records =
            static_cast<std::size_t>(std::min<std::int64_t>(RecordsPerBlock, count - first + 1));
        const std::size_t wanted = records * RecordBytes;
        const std::size_t got = ReadBytes(descriptor_, name_, offset, block.get(), wanted);
        std::fill(block.get() + got, block.get() + wanted, static_cast<unsigned char>(' '));
        for (std::size_t index = 0; index < records; ++index) {
            if (matches(block.get() + index * RecordBytes)) {
                return static_cast<std::int32_t>(first + static_cast<std::int64_t>(index));
            }
        }
    }
    return 0;
}

void ListFile::Flush() {
    SyncFile(descriptor_, name_);
}

void ListFile::Close() {
    const int descriptor = std::exchange(descriptor_, -1);
    CloseFile(descriptor, name_);
}

void ListFile::RemoveRecord(std::int32_t removed, std::int32_t count) {
    for (const std::string& stale : NamesMatching(WorkingCopyName)) {
        RemoveName(stale);
    }
    {
        WorkingCopy copy(Permissions());
        const std::int64_t length = Length();
        copy.CopyRecords(*this, length, 1, removed - 1, 1);
        copy.CopyRecords(*this, length, removed + 1, count, removed);
        copy.Finish();
    }
    const std::string oldName = name_;
    Close();
    const std::string newName(ListName);
    // rename() puts the copy in place of the list in one step: there is no instant without a
    // complete list under the name "PHONE.DAT".
    RenameFile(std::string(WorkingCopyName), newName);
    // The new name reaches the disk before the old one leaves it, so that no power cut in
    // between can leave the folder with neither.
    SyncWorkingDirectory();
    if (oldName != newName && !SameFile(oldName, newName)) {
        RemoveName(oldName);
        SyncWorkingDirectory();
    }
    *this = OpenExisting(newName);
}

}  // namespace giftkeeper
