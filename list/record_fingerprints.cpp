// SPDX-License-Identifier: GPL-3.0-or-later
// An open-addressed table of record fingerprints.
#include "list/record_fingerprints.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace giftkeeper {
namespace {

constexpr std::size_t RecordBytes = PersonRecord::StoredSize;

std::uint64_t Mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

bool IsBlank(const unsigned char* stored) {
    return std::all_of(stored, stored + RecordBytes,
                       [](unsigned char byte) { return byte == ' '; });
}

}  // namespace

RecordFingerprints::Fingerprint RecordFingerprints::Of(const PersonRecord::StoredForm& stored) {
    // Eight bytes at a time, two lanes, so that the multiplications overlap.
    std::uint64_t first = 0x9E3779B97F4A7C15ULL, second = 0xD1B54A32D192ED03ULL;
    std::size_t at = 0;
    for (; at + 16 <= RecordBytes; at += 16) {
        std::uint64_t a, b;
        std::memcpy(&a, stored.data() + at, 8);
        std::memcpy(&b, stored.data() + at + 8, 8);
        first = (first ^ a) * 0x100000001B3ULL + (first >> 29);
        second = (second ^ b) * 0x9E3779B97F4A7C15ULL + (second >> 31);
    }
    for (; at < RecordBytes; ++at) {
        first = (first ^ stored[at]) * 0x100000001B3ULL;
    }
    return Mixed(first ^ Mixed(second));
}

void RecordFingerprints::AddList(const ListFile& list) {
    // Every record the file holds, whole or cut short; the holes of a sparse list are nobody.
    const auto count = static_cast<std::int32_t>(
        std::min<std::int64_t>(list.NextAppendedNumber() - 1, LastRecordNumber));
    PersonRecord::StoredForm stored;
    list.ForEachStored(count, [&](std::int32_t number, const unsigned char* bytes) {
        if (!IsBlank(bytes)) {
            std::memcpy(stored.data(), bytes, RecordBytes);
            Add(Of(stored), number);
        }
    });
}

namespace {

// A slot's tag is the fingerprint's low 32 bits, and where its search starts follows from the
// tag alone, so that a larger table can place every tag again.
std::size_t Start(std::uint32_t tag, std::size_t mask) {
    return static_cast<std::size_t>(Mixed(tag)) & mask;
}

}  // namespace

void RecordFingerprints::Add(Fingerprint fingerprint, std::int32_t number) {
    if ((count_ + 1) * 4 > slots_.size() * 3) {
        Grow();
    }
    Place({static_cast<std::uint32_t>(fingerprint), number});
    ++count_;
}

void RecordFingerprints::Place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Start(slot.Tag, mask);; at = (at + 1) & mask) {
        if (slots_[at].Number == 0) {
            slots_[at] = slot;
            return;
        }
    }
}

std::int32_t RecordFingerprints::Find(Fingerprint fingerprint,
                                      const std::function<bool(std::int32_t number)>& holds) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(fingerprint);
    std::int32_t found = 0;
    for (std::size_t at = Start(tag, mask); slots_[at].Number != 0; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.Tag == tag && (found == 0 || slot.Number < found) && holds(slot.Number)) {
            found = slot.Number;
        }
    }
    return found;
}

void RecordFingerprints::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.Number != 0) {
            Place(slot);
        }
    }
}

}  // namespace giftkeeper
