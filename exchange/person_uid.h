// SPDX-License-Identifier: GPL-3.0-or-later
// The UID an exported card carries, so that address books that sync a folder of cards can tell
// one person from another: a name-based UUID (version 5, SHA-1) of the person's stored name and
// their place among the records of that exact name. An unchanged list gives the same UIDs on
// every export, in every vCard version; two people of one name get two.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "list/person_record.h"

namespace giftkeeper {

using Sha1Digest = std::array<unsigned char, 20>;
Sha1Digest Sha1(std::span<const unsigned char> bytes);

using Uuid = std::array<unsigned char, 16>;

// The UUID of `name` under `space` (RFC 4122, section 4.3, with SHA-1).
Uuid NameBasedUuid(const Uuid& space, std::span<const unsigned char> name);

// 8-4-4-4-12 lower-case hex digits.
std::string UuidText(const Uuid& uuid);

// The namespace of every person's UID.
inline constexpr Uuid PersonUidSpace = {0xe8, 0xd4, 0xdf, 0x99, 0xe9, 0xd3, 0x41, 0x74,
                                        0xbd, 0x98, 0xa9, 0x9d, 0xc1, 0x71, 0x2a, 0x4c};

// "urn:uuid:" and the UUID of the name's 40 stored bytes followed by `place` (1 for the first
// record of that name) in decimal digits.
std::string PersonUid(const PersonRecord& person, std::int64_t place);

// Numbers the people of one export, in list order, among those of the same stored name. Holds a
// count per distinct name, keyed by a hash of it: names that share a hash share a count, which
// still gives each person of one name a place of their own.
class PersonUids {
  public:
    std::string Next(const PersonRecord& person);

  private:
    std::unordered_map<std::uint64_t, std::int64_t> seen_;
};

}  // namespace giftkeeper
