// SPDX-License-Identifier: GPL-3.0-or-later
// Appending records a chunk at a time.
#include "list/record_appender.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "list/file_names.h"

namespace giftkeeper {
namespace {

// Gathers stored records in memory and writes them after a list's last whole record whenever a
// chunk is full, then syncs once in Finish. Add feeds the buffer, WritePending moves it to the
// file and advances the buffer's first record number, and Holds compares against whichever of the
// two has the record. Until Finish completes, destruction cuts the file back to its old length.
constexpr std::int64_t RecordBytes = PersonRecord::StoredSize;

}  // namespace

// A list of 2000 bytes has two whole records, so writing starts at byte 1608 and the buffer begins
// with record 3.
RecordAppender::RecordAppender(ListFile& list, std::int32_t chunk)
    : list_(&list),
      chunk_(std::max(chunk, 1)),
      oldLength_(list.Length()),
      written_(oldLength_ / RecordBytes * RecordBytes),
      nextNumber_(list.NextAppendedNumber()),
      pendingNumber_(written_ / RecordBytes + 1) {
    // With a chunk of 1, a completed record and the first one added wait together, hence the extra
    // room.
    pending_.reserve(static_cast<std::size_t>(chunk_ + 1) * RecordBytes);
    if (oldLength_ % RecordBytes != 0) {
        // The record cut short, as it reads: its bytes, then spaces.
        const PersonRecord::StoredForm cutShort =
            list.ReadStoredRecord(static_cast<std::int32_t>(pendingNumber_));
        pending_.assign(cutShort.begin(), cutShort.end());
    }
}

RecordAppender::RecordAppender(std::function<ListFile&()> open, std::int32_t chunk)
    : list_(nullptr),
      open_(std::move(open)),
      chunk_(std::max(chunk, 1)),
      oldLength_(0),
      written_(0),
      nextNumber_(1),
      pendingNumber_(1) {
    pending_.reserve(static_cast<std::size_t>(chunk_ + 1) * RecordBytes);
}

RecordAppender::~RecordAppender() {
    if (!finished_) {
        CutBack();
    }
}

std::int32_t RecordAppender::NextNumber() const {
    return AppendedNumber(nextNumber_, list_ ? list_->Name() : std::string(CreatedListName));
}

void RecordAppender::Add(const PersonRecord::StoredForm& stored) {
    // Called for its throw, before anything is buffered or counted.
    NextNumber();
    pending_.insert(pending_.end(), stored.begin(), stored.end());
    ++nextNumber_;
    if (pending_.size() >= static_cast<std::size_t>(chunk_) * RecordBytes) {
        WritePending();
    }
}

bool RecordAppender::Holds(std::int32_t number, const PersonRecord::StoredForm& stored) const {
    if (number >= pendingNumber_) {
        const std::size_t at = static_cast<std::size_t>(number - pendingNumber_) * RecordBytes;
        return at + RecordBytes <= pending_.size() &&
               std::memcmp(pending_.data() + at, stored.data(), RecordBytes) == 0;
    }
    if (!list_) {
        return false;
    }
    return list_->HoldsRecord(number, stored);
}

void RecordAppender::WritePending() {
    if (pending_.empty()) {
        return;
    }
    if (!list_) {
        ListFile& opened = open_();
        if (opened.Length() != 0) {
            throw FileError(opened.Name(),
                            "was created by another program during the import; run it again");
        }
        list_ = &opened;
    }
    // Set before the write, so that one failing halfway is cut back too.
    touched_ = true;
    list_->WriteStoredAt(written_, pending_);
    written_ += static_cast<std::int64_t>(pending_.size());
    pendingNumber_ += static_cast<std::int64_t>(pending_.size()) / RecordBytes;
    pending_.clear();
}

void RecordAppender::Finish() {
    // True only once a record was added: for 2000 bytes the bound is 4, the first number given
    // out. Otherwise nothing is written, a record cut short stays so, and list_ may still be null.
    if (nextNumber_ > (oldLength_ + RecordBytes - 1) / RecordBytes + 1) {
        WritePending();
        list_->SyncWritten();
    }
    finished_ = true;
}

void RecordAppender::CutBack() noexcept {
    if (touched_) {
        list_->CutBackQuietly(oldLength_);
    }
    pending_.clear();
    finished_ = true;
}

}  // namespace giftkeeper
