// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 (FIPS 180-4), written out since it is all a card's UID needs of cryptography, and the
// UUIDs built on it.
#include "exchange/person_uid.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "list/code_page.h"

namespace giftkeeper {
namespace {

// Makes the UID of a person's card, from SHA-1 upwards. The stored name's bytes, then the place in
// decimal digits, are hashed behind the namespace's 16 bytes, and the first 16 of the 20 digest
// bytes become the UUID. PersonUid is given the place; PersonUids counts it, so Next has to be
// called once per person, in list order. A change to any hashed byte changes the UIDs that earlier
// exports gave out.
void Sha1Block(std::array<std::uint32_t, 5>& state, const unsigned char* block) {
    std::array<std::uint32_t, 80> words{};
    for (int index = 0; index < 16; ++index) {
        // Built by shifts, first byte highest, so the words are the same on a machine of either
        // byte order.
        words[index] =
            std::uint32_t(block[4 * index]) << 24 | std::uint32_t(block[4 * index + 1]) << 16 |
            std::uint32_t(block[4 * index + 2]) << 8 | std::uint32_t(block[4 * index + 3]);
    }
    for (int index = 16; index < 80; ++index) {
        words[index] = std::rotl(
            words[index - 3] ^ words[index - 8] ^ words[index - 14] ^ words[index - 16], 1);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int index = 0; index < 80; ++index) {
        std::uint32_t mixed, constant;
        if (index < 20) {
            mixed = (b & c) | (~b & d);
            constant = 0x5A827999;
        } else if (index < 40) {
            mixed = b ^ c ^ d;
            constant = 0x6ED9EBA1;
        } else if (index < 60) {
            mixed = (b & c) | (b & d) | (c & d);
            constant = 0x8F1BBCDC;
        } else {
            mixed = b ^ c ^ d;
            constant = 0xCA62C1D6;
        }
        // Computed before the five variables move on, since it needs their old values; the moves
        // then run from `e` back to `a` for the same reason.
        const std::uint32_t next = std::rotl(a, 5) + mixed + e + constant + words[index];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    }
    // Added to the incoming state, not put in its place: this chains one block to the next.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

Sha1Digest Sha1(std::span<const unsigned char> bytes) {
    std::array<std::uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                          0xC3D2E1F0};
    // The bytes in full blocks: 130 bytes give 128, with 2 for the tail.
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t start = 0; start < whole; start += 64) {
        Sha1Block(state, bytes.data() + start);
    }
    // The rest, the 0x80 that ends the message and its length in bits, in one or two blocks.
    std::array<unsigned char, 128> tail{};
    const std::size_t rest = bytes.size() - whole;
    // An empty span may have a null pointer, which memcpy must not be given even for no bytes.
    if (rest > 0) {
        std::memcpy(tail.data(), bytes.data() + whole, rest);
    }
    tail[rest] = 0x80;
    // The end mark and the length need 9 bytes: a rest of 55 fits one block, 56 takes two.
    const std::size_t tailBytes = rest + 9 <= 64 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int index = 0; index < 8; ++index) {
        tail[tailBytes - 1 - index] = static_cast<unsigned char>(bits >> (8 * index));
    }
    for (std::size_t start = 0; start < tailBytes; start += 64) {
        Sha1Block(state, tail.data() + start);
    }
    Sha1Digest digest;
    for (int index = 0; index < 20; ++index) {
        // Highest byte of each word first, as the words were read.
        digest[index] = static_cast<unsigned char>(state[index / 4] >> (24 - 8 * (index % 4)));
    }
    return digest;
}

Uuid NameBasedUuid(const Uuid& space, std::span<const unsigned char> name) {
    std::vector<unsigned char> input(space.begin(), space.end());
    input.insert(input.end(), name.begin(), name.end());
    const Sha1Digest digest = Sha1(input);
    Uuid uuid;
    std::memcpy(uuid.data(), digest.data(), uuid.size());
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x50);  // version 5
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return uuid;
}

std::string UuidText(const Uuid& uuid) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < uuid.size(); ++index) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        text += Digits[uuid[index] >> 4];
        text += Digits[uuid[index] & 0x0F];
    }
    return text;
}

namespace {

std::vector<unsigned char> StoredName(const PersonRecord& person) {
    std::vector<unsigned char> name;
    // The 20 extra bytes leave room for the digits of any place, which UidOfStoredName appends to
    // this vector.
    name.reserve(LayoutOf(Field::Name).Width + 20);
    for (const char16_t character : person.Content(Field::Name)) {
        name.push_back(StoredByte(character));
    }
    return name;
}

std::string UidOfStoredName(std::vector<unsigned char> name, std::int64_t place) {
    for (const char digit : std::to_string(place)) {
        name.push_back(static_cast<unsigned char>(digit));
    }
    return "urn:uuid:" + UuidText(NameBasedUuid(PersonUidSpace, name));
}

}  // namespace

std::string PersonUid(const PersonRecord& person, std::int64_t place) {
    return UidOfStoredName(StoredName(person), place);
}

std::string PersonUids::Next(const PersonRecord& person) {
    std::vector<unsigned char> name = StoredName(person);
    // FNV-1a over the stored bytes.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char byte : name) {
        hash = (hash ^ byte) * 0x100000001b3;
    }
    // A new hash starts at 0 in the map, so the first person gets place 1.
    return UidOfStoredName(std::move(name), ++seen_[hash]);
}

}  // namespace giftkeeper
