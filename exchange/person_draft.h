// SPDX-License-Identifier: GPL-3.0-or-later
// What a reader found of one person, before it is stored: the rules both readers share for
// the name, the e-mail, the phones and the birthday, and the notes of what they changed or
// left out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/birthday.h"
#include "exchange/people_reader.h"
#include "list/person_record.h"

namespace giftkeeper {

// What a phone number is for. Fax and pager numbers are never put in a phone field.
enum class PhoneKind { Home, Work, Mobile, Other, FaxOrPager };

// Lower ranks first: vCard 4.0's PREF=1 is 1, a number marked preferred otherwise is 1 too.
inline constexpr int PreferredRank = 1;
inline constexpr int PlainRank = 1000;

// The kind of a label or type word in any letter case: "Mobile", "cell", "Home Fax",
// "_$!<Work>!$_"; nothing for a word that names none.
std::optional<PhoneKind> PhoneKindOfLabel(std::string_view label);

class PersonDraft {
  public:
    // Starts a person at `line`; `where` begins its notes ("card 3, "), if anything.
    void Begin(std::int64_t line, std::string where);

    // The first value given for a field is the one taken.
    void SetField(Field field, std::string_view value, std::int64_t line);
    bool HasField(Field field) const { return values_[static_cast<int>(field)].has_value(); }
    // Given, middle and family name: the name when no field value gives one.
    void AddNamePart(std::string_view part);
    void AddEMail(std::string_view address, int rank, std::int64_t line);
    void AddPhone(std::string_view number, PhoneKind kind, int rank, std::int64_t line);
    void SetBirthday(const Birthday& birthday, std::string_view written, std::int64_t line);
    // A note of the reader's own, reported in line order with the rest.
    void Note(std::int64_t line, std::string kind, std::string text);

    // The person stored by the list's rules, Age from a birthday where no Age is given;
    // appends the notes, in line order. The notes on values of a person who ends up empty
    // are left out: nothing of them is stored.
    PersonRecord Finish(ReadingDay today, std::vector<ImportNote>& notes);

  private:
    struct Value {
        std::string Text;
        std::int64_t Line;
    };
    struct Phone {
        std::string Number;
        PhoneKind Kind;
        int Rank;
        std::int64_t Line;
    };

    void ChooseName();
    void ChooseEMail();
    void PlacePhones();
    void AgeFromBirthday(ReadingDay today);
    void Store(PersonRecord& person);

    std::int64_t line_ = 0;
    std::string where_;
    std::array<std::optional<Value>, FieldCount> values_;
    std::string nameParts_;
    std::vector<Value> emails_;  // with their rank in `emailRanks_`
    std::vector<int> emailRanks_;
    std::vector<Phone> phones_;
    std::optional<Birthday> birthday_;
    Value birthdayText_;
    std::vector<ImportNote> notes_;
    std::vector<ImportNote> valueNotes_;
};

}  // namespace giftkeeper
