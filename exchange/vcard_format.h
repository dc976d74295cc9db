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

#include "exchange/people_format.h"
#include "exchange/people_reader.h"
#include "exchange/person_uid.h"
#include "exchange/text_input.h"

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

// Reads the people of a vCard input, one person per card. The name is FN, or N where FN is
// missing or empty; a card with neither gets an empty name and a note. Of the e-mails and the
// phones the preferred come first (PREF=n lowest first, TYPE=pref, 2.1's bare PREF); a phone's
// type is its TYPE or the X-ABLabel of its group; BDAY gives the Age. Every other property is
// noted, by name, and left out, but those about the card itself (VERSION, UID, PRODID, REV).
void ReadVCards(TextInput& input, PeopleSink& sink, ReadingDay today);

}  // namespace giftkeeper
