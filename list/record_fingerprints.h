// SPDX-License-Identifier: GPL-3.0-or-later
// The records a list holds, known by a fingerprint of their 804 stored bytes, so that an import
// can tell a person already on it without keeping the records in memory: 8 bytes a record, 32
// bits of the fingerprint kept. A fingerprint only points at records that may be the same; the
// caller checks each one against the record itself.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "list/list_file.h"

namespace giftkeeper {

class RecordFingerprints {
  public:
    using Fingerprint = std::uint64_t;
    static Fingerprint Of(const PersonRecord::StoredForm& stored);

    // Every whole record of `list`, and one the end of the file cuts short as it reads; records
    // of spaces only are left out, since nobody is imported as one.
    void AddList(const ListFile& list);

    void Add(Fingerprint fingerprint, std::int32_t number);

    // The lowest record number with `fingerprint` that `holds` confirms, or 0.
    std::int32_t Find(Fingerprint fingerprint,
                      const std::function<bool(std::int32_t number)>& holds) const;

    std::size_t Size() const { return count_; }

  private:
    struct Slot {
        std::uint32_t Tag;
        std::int32_t Number;  // 0 for a free slot
    };

    void Place(Slot slot);
    void Grow();

    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::size_t count_ = 0;
};

}  // namespace giftkeeper
