// SPDX-License-Identifier: GPL-3.0-or-later
// The list as vCards: written as vCard 4.0 (RFC 6350); read from what phones and address books
// write, vCard 2.1, 3.0 and 4.0.
//
// The fields and their properties: Name FN (read from N when a card has no FN), Home Phone
// TEL;TYPE=home, Work Phone TEL;TYPE=work, E-Mail EMAIL, Comments NOTE, and the rest
// X-GIFTKEEPER-AGE, -RELATION, -SHIRT, -PANTS-WAIST, -PANTS-LENGTH, -SHOES, -HAT, -RING, -COAT.
#pragma once

#include <string>
#include <string_view>

#include "exchange/exchange.h"
#include "exchange/people_reader.h"
#include "exchange/text_input.h"

namespace giftkeeper {

class VCardWriter : public PeopleWriter {
  public:
    void Begin(std::string&) override {}
    void Write(const PersonRecord& person, std::string& out) override;
    void End(std::string&) override {}

  private:
    std::string line_;  // the content line being written, kept for its room
};

// Reads the people of a vCard input, one person per card. The name is FN, or N where FN is
// missing or empty; a card with neither gets an empty name and a note. Of the e-mails and the
// phones the preferred come first (PREF=n lowest first, TYPE=pref, 2.1's bare PREF); a phone's
// type is its TYPE or the X-ABLabel of its group; BDAY gives the Age. Every other property is
// noted, by name, and left out, but those about the card itself (VERSION, UID, PRODID, REV).
void ReadVCards(TextInput& input, PeopleSink& sink, ReadingDay today);

}  // namespace giftkeeper
