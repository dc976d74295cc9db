// SPDX-License-Identifier: GPL-3.0-or-later
// The gift list on disk: one file of 804-byte person records, back to back, addressed by
// record number from 1, with no header. Reads and writes go straight to the file. Finding and
// opening the list is in list_place, its rewrite by a Delete in list_rewrite, and every system
// call in file_calls.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "list/descriptor.h"
#include "list/file_error.h"
#include "list/list_place.h"
#include "list/person_record.h"

namespace giftkeeper {

// Where record `number` starts in the file.
constexpr std::int64_t RecordOffset(std::int32_t number) {
    return static_cast<std::int64_t>(number - 1) * PersonRecord::StoredSize;
}

// The last record number there is: numbers are 32-bit, from 1.
inline constexpr std::int32_t LastRecordNumber = std::numeric_limits<std::int32_t>::max();

// `number`, that of a record about to be appended, as a record number: the one limit on how
// many records a list holds. Throws FileError naming `listName` when it is past
// LastRecordNumber.
std::int32_t AppendedNumber(std::int64_t number, const std::string& listName);

// Large reads of whole records, for scanning and copying: about 1 MiB.
inline constexpr std::int32_t RecordsPerBlock = 1304;

// The record count that a file length gives: length ÷ record length as a real number, rounded
// to the nearest whole number with halves to the even neighbour; 0 becomes 1.
std::int64_t RoundedRecordCount(std::int64_t length, std::int32_t recordLength);

// An open list file. Every failing operation throws FileError naming the file.
class ListFile {
  public:
    ListFile() = default;

    // Opens the list found at `place` for reading and writing records, as OpenAtPlace does:
    // recovering a working copy or creating the list when there is none.
    static ListFile OpenList(ListPlace place);
    // OpenList at FindList().
    static ListFile OpenList();

    // Start-up's way in: FindList, OpenList and TryLockList on the list opened, and a check that
    // the list's name still holds the file locked; from the start again when it does not
    // (another program's Delete or a restore in that instant). Empty when another program holds
    // the list's lock; then `heldElsewhere`, when given, is the Identity of the list found, so
    // that the program holding it can be looked for. What a program that must not run beside a
    // window on the same list calls.
    static std::optional<ListFile> OpenLocked(std::string* heldElsewhere = nullptr);

    // Opens the list found at `place`, which must hold one, for reading only: for programs
    // that read the list while a window may have it open, and must neither create nor change
    // anything.
    static ListFile OpenForReading(ListPlace place);

    bool IsOpen() const { return descriptor_.IsOpen(); }
    // The open list's POSIX descriptor.
    int FileDescriptor() const { return descriptor_.Get(); }
    const std::string& Name() const { return place_.Name; }
    const ListPlace& Place() const { return place_; }

    std::int64_t Length() const;

    // The open file itself, by device and inode, as text: the same by every name and link that
    // reaches it, and another after a Delete replaces the file. Empty when it cannot be told.
    std::string Identity() const;

    // RoundedRecordCount of the file's length in 804-byte records; a file too long for 32-bit
    // record numbers is an error rather than a wrapped count.
    std::int32_t CountRecords() const;

    // A record past the end of the file reads as blank; one partly past the end reads as the
    // bytes present followed by spaces. Reading never changes the file.
    PersonRecord ReadRecord(std::int32_t number) const;
    // Record `number`'s 804 bytes, read so: what lies past the end of the file reads as spaces.
    PersonRecord::StoredForm ReadStoredRecord(std::int32_t number) const;
    // Whether record `number`, read so, holds the 804 bytes `stored`.
    bool HoldsRecord(std::int32_t number, const PersonRecord::StoredForm& stored) const;

    // Whether a stored record, 804 bytes, is the one looked for.
    using RecordTest = std::function<bool(const unsigned char* stored)>;

    // Calls `visit` with each of records 1..count that is not blank (PersonRecord::IsBlank), in
    // order. Records past the end of the file are blank, as they read, and a record cut short
    // by it reads as the bytes present followed by spaces. Reads the file in large blocks, and
    // of a sparse file only the parts that hold data: its holes are nobody.
    void ForEachPerson(std::int32_t count,
                       const std::function<void(const PersonRecord&)>& visit) const;

    // Calls `visit` with the number and the 804 stored bytes of each of records 1..count, in
    // order, as ForEachPerson reads them, blank ones too, except those that lie wholly in a hole
    // of a sparse file, which are nobody.
    using StoredVisit = std::function<void(std::int32_t number, const unsigned char* stored)>;
    void ForEachStored(std::int32_t count, const StoredVisit& visit) const;

    // The first of records 1..count, in order, that passes `matches`, or 0 when none does.
    // Records past the end of the file are blank, as they read. Reads the file in large blocks,
    // and of a sparse file only the parts that hold data, unless a record of NULs, as a hole
    // reads, passes `matches`.
    std::int32_t FindRecord(std::int32_t count, const RecordTest& matches) const;

    // Writes all 804 bytes of the record and waits until they are on the disk; writing past the
    // end makes the file longer. A write that fails leaves the file as it was. Writes nothing,
    // and throws FileError ("was replaced by another program"), when the list's name no longer
    // holds the open file: what is written would reach no one.
    void WriteRecord(std::int32_t number, const PersonRecord& record);

    // WriteRecord for records that follow one another, in one write and one wait for the disk.
    void WriteRecords(std::int32_t first, std::span<const PersonRecord> records);

    // The number that the first record appended after the file's last record gets: one past
    // the last record the file holds, whole or cut short. 64 bits, since after the last
    // record number there is no other.
    std::int64_t NextAppendedNumber() const;

    // Writes `records` after the last record of the file, in one write and one wait for the
    // disk, and gives the number of the first: a RecordAppender (record_appender.h), the list's
    // one way of appending, with room for them all. A record that the end of the file cuts
    // short is completed first with spaces, so that it keeps reading as it did. Writes nothing
    // and throws FileError when the last of them would have no number.
    std::int32_t AppendRecords(std::span<const PersonRecord> records);

    // New's write: the record on screen `saved` as record `savedNumber`, then `added` as record
    // `addedNumber`, each on the disk before the next is tried. When the two lie side by side
    // they go in one write and one wait for the disk; if that fails it is undone whole (the
    // save with it), then the save alone is written again, since it was to reach the disk
    // before the new record was tried, and the first failure is the one thrown. A failure of
    // that second try is thrown in its place.
    void SaveAndAdd(std::int32_t savedNumber, const PersonRecord& saved, std::int32_t addedNumber,
                    const PersonRecord& added);

    // Cuts the list back to its first `length` bytes, as it was before an append, and waits
    // until that is on the disk. Refuses, as WriteRecord does, when the list's name no longer
    // holds the open file.
    void CutBack(std::int64_t length);

    // Flushes what was written to the disk.
    void Flush();

    // For an append that streams (record_appender.h): writes `stored`, whole records, at
    // `offset`, at or past the end, without waiting for the disk. Writes nothing, and throws
    // FileError ("was replaced by another program"), when the list's name no longer holds the
    // open file.
    void WriteStoredAt(std::int64_t offset, std::span<const unsigned char> stored);
    // Waits until the data written, and the length, are on the disk.
    void SyncWritten();
    // Sets the length back to `length`, on a best-effort basis: the undoing of an append that
    // failed, since that failure is the one to report.
    void CutBackQuietly(std::int64_t length) noexcept;

    void Close();

    // Rewrites the list without record `removed` of `count` records, through the working copy
    // "PHONE.TMP", which then becomes the list, open and locked, as "PHONE.DAT". At every
    // instant a complete list, the old one or the new one, is on disk under the list's name.
    // The copy gets the list's group, its owner where the system allows it, its mode, its ACL
    // and its user.* attributes, and keeps the holes of a sparse list. A list reached through a
    // symlink is rewritten beside the file the link leads to, under that file's name; the link
    // stays; so does a stray entry called "PHONE.DAT" that is not the list, and the list then
    // keeps its name. A stale working copy is removed first only when it is a plain file of the
    // user's own with no other name; any other is left alone and the removal refused. Before the
    // rename and before the old name is removed, the list's name must still hold the open file;
    // when it does not, nothing more is changed and FileError says so. The replaced list stays
    // open until CloseReplaced, since its last close frees its blocks and takes a while.
    void RemoveRecord(std::int32_t removed, std::int32_t count);

    // Closes the list that the last RemoveRecord replaced, if it is still open, or waits for
    // CloseReplacedAside to have closed it, and reports what close reported. Close and the next
    // RemoveRecord close it too.
    void CloseReplaced();

    // Starts closing the list that the last RemoveRecord replaced on a thread of its own, which
    // holds that descriptor and does nothing else, so that the caller need not wait while the
    // file's blocks are freed. CloseReplaced, Close, the next RemoveRecord and the end of this
    // ListFile wait for it.
    void CloseReplacedAside();

  private:
    ListFile(Descriptor descriptor, ListPlace place)
        : descriptor_(std::move(descriptor)), place_(std::move(place)) {}

    // OpenList, or nothing when the list's name came to hold another file meanwhile.
    static std::optional<ListFile> OpenListOrRace(ListPlace place);

    // Hands `visit` records first..first+records-1 of 1..count a block at a time, as stored,
    // each record that the end of the file cuts short completed with spaces, until `visit`
    // gives false. With `skipHoles`, records that lie wholly in a hole are skipped unread. Gives
    // the number of the first record past the end of the file when the walk reached it (every
    // record from there on reads as the same blank record), else 0.
    using BlockVisit =
        std::function<bool(std::int64_t first, const unsigned char* stored, std::int64_t records)>;
    std::int64_t WalkRecords(std::int32_t count, bool skipHoles, const BlockVisit& visit) const;

    struct stat Status() const;
    // Throws FileError when the list's name (the real file's, behind a symlink) no longer
    // holds the open file.
    void RequireStillNamed() const;
    // Removes the stale working copies before a removal, or refuses it.
    void ClearStaleCopies() const;
    // The working copy's name for messages: with its folder when that is not the working one.
    std::string CopyName(const std::string& copy) const;

    Descriptor descriptor_;
    ListPlace place_;
    // The list that a RemoveRecord replaced, until it is closed.
    Descriptor replaced_;
    std::string replacedName_;
    // Its close on a thread of its own, from CloseReplacedAside until it is waited for.
    std::future<void> closingAside_;
};

}  // namespace giftkeeper
