// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/records.h"

#include <algorithm>

namespace giftkeeper {

std::string Record(const std::vector<std::pair<Field, std::string_view>>& fields) {
    std::string record(PersonRecord::StoredSize, ' ');
    for (const auto& [field, bytes] : fields) {
        const FieldLayout& layout = LayoutOf(field);
        const std::size_t width = static_cast<std::size_t>(layout.Width);
        // Removes exactly as many bytes as it inserts, so the record keeps its size and later
        // offsets stay right. With a width of 3, "Anna" would be stored as "Ann". A field listed
        // twice is written over from its start.
        record.replace(static_cast<std::size_t>(layout.Offset), std::min(bytes.size(), width),
                       bytes.substr(0, width));
    }
    return record;
}

std::string NamedRecord(std::string_view name) {
    return Record({{Field::Name, name}});
}

// Records follow each other without a separator; a count of zero or less gives an empty string.
std::string NumberedRecords(int count) {
    std::string records;
    for (int number = 1; number <= count; ++number) {
        records += NamedRecord("Person " + std::to_string(number));
    }
    return records;
}

}  // namespace giftkeeper
