// SPDX-License-Identifier: GPL-3.0-or-later
// The list as vCards: written as vCard 4.0 (RFC 6350) or 3.0 (RFC 2426); read from what phones
// and address books write, vCard 2.1, 3.0 and 4.0.
//
// The fields and their properties: Name FN (read from N when a card has no FN), Home Phone
// TEL;TYPE=home, Work Phone TEL;TYPE=work, E-Mail EMAIL, Comments NOTE, and the rest
// X-GIFTKEEPER-AGE, -RELATION, -SHIRT, -PANTS-WAIST, -PANTS-LENGTH, -SHOES, -HAT, -RING, -COAT.
// Every card written carries a UID (person_uid.h), which a reader ignores; a 3.0 card also has
// the N that 3.0 requires, the whole name as its family name.
#pragma once

#include <string>
#include <string_view>

#include "exchange/exchange.h"
#include "exchange/person_uid.h"

namespace giftkeeper {

class VCardWriter : public PeopleWriter {
  public:
    enum class Version { V3, V4 };
    explicit VCardWriter(Version version = Version::V4) : version_(version) {}

    void Begin(std::string&) override {}
    void Write(const PersonRecord& person, std::string& out) override;
    void End(std::string&) override {}

  private:
    // The property's content line, `after` following the escaped text.
    void WriteLine(std::string_view property, std::u16string_view text, std::string& out,
                   std::string_view after = {});

    Version version_;
    PersonUids uids_;
    std::string line_;  // the content line being written, kept for its room
};

// One person per card. The first home and the first work TEL give the two phones, a TEL of
// neither type fills Home, then Work; the first EMAIL and the first NOTE are taken. Every other
// property is noted, by name, and left out. A card with neither FN nor N is an error.
ImportedPeople ReadVCards(std::string_view text);

}  // namespace giftkeeper
