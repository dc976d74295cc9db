// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the people of the list for an export, a block of records at a time.
#include "exchange/list_people.h"

#include <algorithm>
#include <memory>
#include <span>

#include "exchange/exchange.h"
#include "list/file_calls.h"

namespace giftkeeper {

void ForEachPerson(const ListFile& list, std::int32_t count,
                   const std::function<void(const PersonRecord&)>& visit) {
    constexpr std::size_t RecordBytes = PersonRecord::StoredSize;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[RecordsPerBlock * RecordBytes]);
    const std::int64_t length = list.Length();
    // 64 bits, since the block after the last record number is one past what 32 bits hold.
    for (std::int64_t first = 1; first <= count;) {
        const std::int64_t offset = RecordOffset(static_cast<std::int32_t>(first));
        if (offset >= length) {
            return;  // the rest are blank
        }
        const std::int64_t records = std::min<std::int64_t>(RecordsPerBlock, count - first + 1);
        const std::size_t got = ReadAt(list.Number(), list.Name(), offset, block.get(),
                                       static_cast<std::size_t>(records) * RecordBytes);
        for (std::size_t start = 0; start < got; start += RecordBytes) {
            const PersonRecord person = PersonRecord::FromStored(
                std::span(block.get() + start, std::min(RecordBytes, got - start)));
            if (!IsEmptyPerson(person)) {
                visit(person);
            }
        }
        if (got < static_cast<std::size_t>(records) * RecordBytes) {
            return;
        }
        first += records;
    }
}

}  // namespace giftkeeper
