// The gift list on disk: one file of 804-byte person records, back to back, addressed by
// record number from 1, with no header. Reads and writes go straight to the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "list/file_error.h"
#include "list/person_record.h"

namespace giftkeeper {

// The record count that a file length gives: length ÷ record length as a real number, rounded
// to the nearest whole number with halves to the even neighbour; 0 becomes 1.
std::int64_t RoundedRecordCount(std::int64_t length, std::int32_t recordLength);

// An open list file. Every failing operation throws FileError naming the file.
class ListFile {
  public:
    ListFile() = default;
    ListFile(ListFile&& other) noexcept;
    ListFile& operator=(ListFile&& other) noexcept;
    ~ListFile();

    // The list in the working directory, found without regard to letter case. When there is none,
    // a working copy left by a removal that was cut short becomes the list; failing that, an
    // empty "Phone.Dat" is created.
    static ListFile OpenList();

    // Opens an existing file for reading and writing records.
    static ListFile OpenExisting(const std::string& name);

    bool IsOpen() const { return descriptor_ >= 0; }
    // The file number: the POSIX descriptor.
    int Number() const { return descriptor_; }
    const std::string& Name() const { return name_; }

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
    // Records past the end of the file are blank, as they read. Reads the file in large blocks.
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
    // old one or the new one, is on disk under the list's name.
    void RemoveRecord(std::int32_t removed, std::int32_t count);

  private:
    ListFile(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {}

    struct stat Status() const;
    mode_t Permissions() const;

    int descriptor_ = -1;
    std::string name_;
};

}  // namespace giftkeeper
