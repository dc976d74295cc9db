// SPDX-License-Identifier: GPL-3.0-or-later
// The gift list on disk: one file of 804-byte person records, back to back, addressed by
// record number from 1, with no header. Reads and writes go straight to the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "list/descriptor.h"
#include "list/file_error.h"
#include "list/person_record.h"

namespace giftkeeper {

// Where the list lives, found before anything is read or created. Its name is looked up in the
// working directory; when that name is a symlink, the list lives in the folder of the file it
// leads to, and that folder is the one locked, synced and rewritten.
struct ListPlace {
    // The list's name in the working directory; empty when there is no list.
    std::string name;
    // The folder the list lives in, open, and its name for messages.
    Descriptor folder;
    std::string folderName;
    // The list's own name in that folder: `name` itself unless `name` is a symlink.
    std::string realName;
    bool linked = false;
    // The file found: opening it later must give this one.
    dev_t device = 0;
    ino_t inode = 0;
};

// Finds the list in the working directory without regard to letter case, and where it lives;
// opens nothing for reading or writing. A list that is not a regular file, after following a
// symlink to it, is refused with a FileError.
ListPlace FindList();

// The record count that a file length gives: length ÷ record length as a real number, rounded
// to the nearest whole number with halves to the even neighbour; 0 becomes 1.
std::int64_t RoundedRecordCount(std::int64_t length, std::int32_t recordLength);

// An open list file. Every failing operation throws FileError naming the file.
class ListFile {
  public:
    ListFile() = default;

    // Opens the list found at `place` for reading and writing records. When there is none, a
    // working copy left by a removal that was cut short becomes the list, if it is a plain file
    // of the user's own; failing that, an empty "Phone.Dat" is created.
    static ListFile OpenList(ListPlace place);
    // OpenList at FindList().
    static ListFile OpenList();

    // Opens an existing list in the working directory by its exact name.
    static ListFile OpenExisting(const std::string& name);

    // Opens the list found at `place`, which must hold one, for reading only: for programs
    // that read the list while a window may have it open, and must neither create nor change
    // anything.
    static ListFile OpenForReading(ListPlace place);

    bool IsOpen() const { return descriptor_.IsOpen(); }
    // The file number: the POSIX descriptor.
    int Number() const { return descriptor_.Get(); }
    const std::string& Name() const { return place_.name; }

    std::int64_t Length() const;

    // RoundedRecordCount of the file's length; a file too long for 32-bit record numbers is
    // an error rather than a wrapped count.
    std::int32_t CountRecords(std::int32_t recordLength) const;

    // A record past the end of the file reads as blank; one partly past the end reads as the
    // bytes present followed by spaces. Reading never changes the file.
    PersonRecord ReadRecord(std::int32_t number) const;

    // Whether a stored record, 804 bytes, is the one looked for.
    using RecordTest = std::function<bool(const unsigned char* stored)>;

    // The first of records 1..count, in order, that passes `matches`, or 0 when none does.
    // Records past the end of the file are blank, as they read. Reads the file in large blocks,
    // and of a sparse file only the parts that hold data, unless a record of NULs, as a hole
    // reads, passes `matches`.
    std::int32_t FindRecord(std::int32_t count, const RecordTest& matches) const;

    // Writes all 804 bytes of the record and waits until they are on the disk; writing past the
    // end makes the file longer. A write that fails leaves the file as it was.
    void WriteRecord(std::int32_t number, const PersonRecord& record);

    // WriteRecord for records that follow one another, in one write and one wait for the disk.
    void WriteRecords(std::int32_t first, std::span<const PersonRecord> records);

    // Flushes what was written to the disk.
    void Flush();

    void Close();

    // Rewrites the list without record `removed` of `count` records, through the working copy
    // "PHONE.TMP", and reopens the result as "PHONE.DAT". At every instant a complete list, the
    // old one or the new one, is on disk under the list's name. The copy gets the list's group,
    // its owner where the system allows it, and its mode. A list reached through a symlink is
    // rewritten beside the file the link leads to, under that file's name; the link stays.
    void RemoveRecord(std::int32_t removed, std::int32_t count);

  private:
    ListFile(Descriptor descriptor, ListPlace place)
        : descriptor_(std::move(descriptor)), place_(std::move(place)) {}

    struct stat Status() const;
    // From `offset`, where the next data starts and where the hole after it starts (each
    // `length` when there is none).
    std::pair<std::int64_t, std::int64_t> DataAround(std::int64_t offset,
                                                     std::int64_t length) const;
    // The working copy's name for messages: with its folder when that is not the working one.
    std::string CopyName(const std::string& copy) const;

    Descriptor descriptor_;
    ListPlace place_;
};

}  // namespace giftkeeper
