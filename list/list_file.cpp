// SPDX-License-Identifier: GPL-3.0-or-later
// The open list: counting, reading, searching and writing its records, each write on the disk
// before it returns and undone whole when it fails.
#include "list/list_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "list/file_calls.h"
#include "list/file_names.h"
#include "list/record_appender.h"

namespace giftkeeper {
namespace {

constexpr int RecordBytes = PersonRecord::StoredSize;

// How often start-up looks for the list again when its name changed between finding and
// locking it: each time means another program replaced the list in that instant.
constexpr int OpenAttempts = 8;

// Fills `stored` from the file at `offset`; whatever lies past the end of the file reads as
// spaces.
void ReadStored(int descriptor, const std::string& name, std::int64_t offset,
                PersonRecord::StoredForm& stored) {
    const std::size_t got = ReadAt(descriptor, name, offset, stored.data(), stored.size());
    std::fill(stored.begin() + got, stored.end(), static_cast<unsigned char>(' '));
}

}  // namespace

std::int32_t AppendedNumber(std::int64_t number, const std::string& listName) {
    if (number > LastRecordNumber) {
        throw FileError(listName, "cannot number that many more records");
    }
    return static_cast<std::int32_t>(number);
}

std::int64_t RoundedRecordCount(std::int64_t length, std::int32_t recordLength) {
    std::int64_t count = length / recordLength;
    const std::int64_t twiceRemainder = 2 * (length % recordLength);
    if (twiceRemainder > recordLength || (twiceRemainder == recordLength && count % 2 == 1)) {
        ++count;
    }
    return count == 0 ? 1 : count;
}

ListFile ListFile::OpenList() {
    return OpenList(FindList());
}

std::optional<ListFile> ListFile::OpenListOrRace(ListPlace place) {
    std::optional<Descriptor> descriptor = OpenAtPlace(place);
    if (!descriptor) {
        return std::nullopt;
    }
    return ListFile(std::move(*descriptor), std::move(place));
}

ListFile ListFile::OpenList(ListPlace place) {
    const std::string name = place.Name.empty() ? place.NewName : place.Name;
    std::optional<ListFile> list = OpenListOrRace(std::move(place));
    if (!list) {
        throw FileError(name, "was replaced while it was being opened");
    }
    return std::move(*list);
}

std::optional<ListFile> ListFile::OpenLocked(std::string* heldElsewhere) {
    for (int attempt = 1;; ++attempt) {
        ListPlace place = FindList();
        const std::string name = place.Name.empty() ? place.NewName : place.Name;
        std::optional<ListFile> list = OpenListOrRace(std::move(place));
        if (list) {
            if (!TryLockList(list->FileDescriptor(), list->Name())) {
                if (heldElsewhere) {
                    *heldElsewhere = list->Identity();
                }
                return std::nullopt;
            }
            if (IsStillNamed(list->place_)) {
                return list;
            }
        }
        if (attempt == OpenAttempts) {
            throw FileError(name, "was replaced while it was being opened");
        }
    }
}

void ListFile::RequireStillNamed() const {
    if (!IsStillNamed(place_)) {
        throw FileError(place_.Name, "was replaced by another program");
    }
}

ListFile ListFile::OpenForReading(ListPlace place) {
    Descriptor descriptor = OpenAtPlaceForReading(place);
    return ListFile(std::move(descriptor), std::move(place));
}

std::int64_t ListFile::Length() const {
    return Status().st_size;
}

std::string ListFile::Identity() const {
    try {
        const struct stat status = Status();
        return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
    } catch (const FileError&) {
        return std::string();
    }
}

struct stat ListFile::Status() const {
    return StatusOf(descriptor_.Get(), place_.Name);
}

std::int32_t ListFile::CountRecords() const {
    const std::int64_t count = RoundedRecordCount(Length(), RecordBytes);
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw FileError(place_.Name, "holds more records than a list can number");
    }
    return static_cast<std::int32_t>(count);
}

PersonRecord ListFile::ReadRecord(std::int32_t number) const {
    PersonRecord::StoredForm stored;
    ReadStored(descriptor_.Get(), place_.Name, RecordOffset(number), stored);
    return PersonRecord::FromStored(stored);
}

PersonRecord::StoredForm ListFile::ReadStoredRecord(std::int32_t number) const {
    PersonRecord::StoredForm stored;
    ReadStored(descriptor_.Get(), place_.Name, RecordOffset(number), stored);
    return stored;
}

bool ListFile::HoldsRecord(std::int32_t number, const PersonRecord::StoredForm& stored) const {
    return ReadStoredRecord(number) == stored;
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
    ReadAt(descriptor_.Get(), place_.Name, offset, replaced.data(), replacedSize);
    try {
        WriteAt(descriptor_.Get(), place_.Name, offset, stored.data(), size);
        SyncData(descriptor_.Get(), place_.Name);
    } catch (const FileError&) {
        PutBackQuietly(descriptor_.Get(), offset, replaced.data(), replacedSize, oldLength);
        throw;
    }
}

std::int64_t ListFile::NextAppendedNumber() const {
    return (Length() + RecordBytes - 1) / RecordBytes + 1;
}

std::int32_t ListFile::AppendRecords(std::span<const PersonRecord> records) {
    // Room for them all: nothing is written before Finish, and nothing at all when a number
    // runs out.
    const auto room = static_cast<std::int32_t>(
        std::min<std::size_t>(records.size() + 1, static_cast<std::size_t>(LastRecordNumber)));
    RecordAppender appender(*this, room);
    const std::int32_t first = appender.NextNumber();
    AppendedNumber(first - 1 + static_cast<std::int64_t>(records.size()), place_.Name);
    for (const PersonRecord& record : records) {
        appender.Add(record.ToStored());
    }
    appender.Finish();
    return first;
}

void ListFile::SaveAndAdd(std::int32_t savedNumber, const PersonRecord& saved,
                          std::int32_t addedNumber, const PersonRecord& added) {
    if (addedNumber != savedNumber + 1) {
        WriteRecord(savedNumber, saved);
        WriteRecord(addedNumber, added);
        return;
    }
    const std::array<PersonRecord, 2> both = {saved, added};
    try {
        WriteRecords(savedNumber, both);
    } catch (const FileError&) {
        WriteRecord(savedNumber, saved);
        throw;
    }
}

std::int64_t ListFile::WalkRecords(std::int32_t count, bool skipHoles,
                                   const BlockVisit& visit) const {
    const std::int64_t length = Length();
    // Where the data that the last answer about holes found ends: the file system is asked
    // again only past it.
    std::int64_t dataEnd = 0;
    const std::size_t blockRecords =
        static_cast<std::size_t>(std::clamp(count, 1, RecordsPerBlock));
    const std::unique_ptr<unsigned char[]> block(new unsigned char[blockRecords * RecordBytes]);
    // 64 bits, since the block after the last record number is one past what 32 bits hold.
    for (std::int64_t first = 1; first <= count;) {
        const std::int64_t offset = (first - 1) * RecordBytes;
        if (offset >= length) {
            return first;
        }
        std::int64_t records = std::min<std::int64_t>(RecordsPerBlock, count - first + 1);
        if (skipHoles) {
            if (offset >= dataEnd) {
                const auto [data, hole] = DataAround(descriptor_.Get(), offset, length);
                dataEnd = hole;
                // The record that holds the next byte of data; those before it are all hole.
                const std::int64_t dataRecord = data / RecordBytes + 1;
                if (dataRecord > first) {
                    first = dataRecord;
                    continue;
                }
            }
            // Up to the record that holds the last byte before the next hole.
            const std::int64_t lastRecord = (dataEnd + RecordBytes - 1) / RecordBytes;
            records = std::clamp<std::int64_t>(lastRecord - first + 1, 1, records);
        }
        const std::size_t wanted = static_cast<std::size_t>(records) * RecordBytes;
        const std::size_t got = ReadAt(descriptor_.Get(), place_.Name, offset, block.get(), wanted);
        std::fill(block.get() + got, block.get() + wanted, static_cast<unsigned char>(' '));
        if (!visit(first, block.get(), records)) {
            return 0;
        }
        first += records;
    }
    return 0;
}

std::int32_t ListFile::FindRecord(std::int32_t count, const RecordTest& matches) const {
    // A hole in a sparse file reads as NUL bytes. When a record of NULs is not the one looked
    // for, no record that lies wholly in a hole is, and the holes are skipped unread.
    PersonRecord::StoredForm zeros;
    zeros.fill(0);
    std::int64_t found = 0;
    const std::int64_t pastEnd =
        WalkRecords(count, !matches(zeros.data()),
                    [&](std::int64_t first, const unsigned char* stored, std::int64_t records) {
                        for (std::int64_t index = 0; index < records; ++index) {
                            if (matches(stored + index * RecordBytes)) {
                                found = first + index;
                                return false;
                            }
                        }
                        return true;
                    });
    if (found == 0 && pastEnd != 0) {
        // Every record from there on is past the end and reads as the same blank record.
        PersonRecord::StoredForm blank;
        blank.fill(' ');
        found = matches(blank.data()) ? pastEnd : 0;
    }
    return static_cast<std::int32_t>(found);
}

void ListFile::ForEachPerson(std::int32_t count,
                             const std::function<void(const PersonRecord&)>& visit) const {
    WalkRecords(count, true, [&](std::int64_t, const unsigned char* stored, std::int64_t records) {
        for (std::int64_t index = 0; index < records; ++index) {
            const PersonRecord person =
                PersonRecord::FromStored(std::span(stored + index * RecordBytes, RecordBytes));
            if (!person.IsBlank()) {
                visit(person);
            }
        }
        return true;
    });
}

void ListFile::ForEachStored(std::int32_t count, const StoredVisit& visit) const {
    WalkRecords(
        count, true, [&](std::int64_t first, const unsigned char* stored, std::int64_t records) {
            for (std::int64_t index = 0; index < records; ++index) {
                visit(static_cast<std::int32_t>(first + index), stored + index * RecordBytes);
            }
            return true;
        });
}

void ListFile::CutBack(std::int64_t length) {
    RequireStillNamed();
    SetLength(descriptor_.Get(), place_.Name, length);
    SyncData(descriptor_.Get(), place_.Name);
}

void ListFile::Flush() {
    SyncFile(descriptor_.Get(), place_.Name);
}

void ListFile::WriteStoredAt(std::int64_t offset, std::span<const unsigned char> stored) {
    RequireStillNamed();
    WriteAt(descriptor_.Get(), place_.Name, offset, stored.data(), stored.size());
}

void ListFile::SyncWritten() {
    giftkeeper::SyncData(descriptor_.Get(), place_.Name);
}

void ListFile::CutBackQuietly(std::int64_t length) noexcept {
    PutBackQuietly(descriptor_.Get(), length, nullptr, 0, length);
}

void ListFile::Close() {
    CloseFile(descriptor_, place_.Name);
    CloseReplaced();
}

}  // namespace giftkeeper
