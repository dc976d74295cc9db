// SPDX-License-Identifier: GPL-3.0-or-later
// Records appended to an open list as they come, for an import of any length: gathered into
// chunks that are written as they fill, and one wait for the disk at the end, so that memory
// holds one chunk however many records there are. Whatever fails before Finish has returned
// takes the list back to its length before the first record.
//
// A kill or a power cut in the middle may leave the old records followed by a part of the new
// ones; a record the end of the file then cuts short reads as its bytes followed by spaces.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "list/list_file.h"

namespace giftkeeper {

class RecordAppender {
  public:
    // About 1 MiB a chunk, as the list's other large reads and writes.
    static constexpr std::int32_t DefaultChunk = RecordsPerBlock;

    // After the last record of `list`. A record that the end of the file cuts short is completed
    // with spaces first, in the first write, so that it keeps reading as it did.
    explicit RecordAppender(ListFile& list, std::int32_t chunk = DefaultChunk);
    // Where there is no list yet: `open` gives one at the first write, so that nothing is
    // created for an input that fails first. Numbers start at 1; a list that `open` finds
    // already holding records (another program made it meanwhile) is refused, FileError, and
    // left as it is.
    RecordAppender(std::function<ListFile&()> open, std::int32_t chunk = DefaultChunk);
    // Takes the list back, unless Finish has returned.
    ~RecordAppender();
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;

    // The number that the next record added gets. Throws FileError when it would be past what
    // record numbers hold.
    std::int32_t NextNumber() const;
    void Add(const PersonRecord::StoredForm& stored);

    // Whether record `number`, one of the list's or one added, holds `stored`.
    bool Holds(std::int32_t number, const PersonRecord::StoredForm& stored) const;

    // Writes what is left and waits for the disk once.
    void Finish();
    // The list back at its old length; what failed is what is reported.
    void CutBack() noexcept;

  private:
    void WritePending();

    ListFile* list_;
    std::function<ListFile&()> open_;
    std::int32_t chunk_;
    std::int64_t oldLength_;
    std::int64_t written_;     // where the next chunk goes
    std::int64_t nextNumber_;  // of the next record added
    std::vector<unsigned char> pending_;
    std::int64_t pendingNumber_;  // of the first record in pending_
    bool touched_ = false;        // a write was tried
    bool finished_ = false;
};

}  // namespace giftkeeper
