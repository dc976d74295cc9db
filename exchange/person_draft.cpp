// SPDX-License-Identifier: GPL-3.0-or-later
// One person from what a reader found: the name, the e-mail, the phones, the birthday, stored.
#include "exchange/person_draft.h"

#include <algorithm>
#include <numeric>

#include "exchange/exchange.h"
#include "exchange/stored_value.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// Gathers what a reader found of one person and settles it into one stored record and its notes.
// Begin clears the draft, the Set and Add calls collect values with the line each came from, and
// Finish runs the steps that fill `values_`, one optional slot per field, before Store writes the
// slots into the record. A slot that is missing or blank counts as free in those steps. One draft
// can serve person after person, with one Finish for each Begin: a second Finish would add the
// same notes again.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // A character that is not blank exists here, so the last search finds one too: for " ab " the
    // first is 1, the last 2, the length 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Each word ends in a space because PlacePhones puts the quoted number straight after it.
const char* KindWord(PhoneKind kind) {
    switch (kind) {
        case PhoneKind::Home:
            return "home number ";
        case PhoneKind::Work:
            return "work number ";
        case PhoneKind::Mobile:
            return "mobile number ";
        case PhoneKind::FaxOrPager:
            return "fax or pager number ";
        default:
            return "phone number ";
    }
}

}  // namespace

std::optional<PhoneKind> PhoneKindOfLabel(std::string_view label) {
    const std::string word = AsciiLowerCase(label);
    const auto has = [&word](std::string_view part) {
        return word.find(part) != std::string::npos;
    };
    // The order of the tests decides labels that match twice. "Home Fax" holds both "fax" and
    // "home" and must come out as a fax, or its number would land in Home Phone.
    if (has("fax") || has("pager")) {
        return PhoneKind::FaxOrPager;
    }
    if (has("home")) {
        return PhoneKind::Home;
    }
    if (has("work") || has("business")) {
        return PhoneKind::Work;
    }
    // Tested after home and work, so "work mobile" is a work number and takes Work Phone in the
    // first pass of PlacePhones.
    if (has("mobile") || has("cell") || has("iphone")) {
        return PhoneKind::Mobile;
    }
    if (has("other") || has("main") || has("voice")) {
        return PhoneKind::Other;
    }
    return std::nullopt;
}

void PersonDraft::Begin(std::int64_t line, std::string where) {
    line_ = line;
    where_ = std::move(where);
    values_ = {};
    nameParts_.clear();
    emails_.clear();
    emailRanks_.clear();
    phones_.clear();
    // The birthday's text stays as it was: it is read only while `birthday_` is set, and
    // SetBirthday sets both.
    birthday_.reset();
    notes_.clear();
    valueNotes_.clear();
}

void PersonDraft::SetField(Field field, std::string_view value, std::int64_t line) {
    auto& slot = values_[static_cast<int>(field)];
    // An empty value takes the slot too, so a later one for the same field is ignored.
    if (!slot) {
        slot = Value{std::string(value), line};
    }
}

void PersonDraft::AddNamePart(std::string_view part) {
    part = Trimmed(part);
    if (!part.empty()) {
        // The space goes in only between parts: "Ada", "" and "Lovelace" give "Ada Lovelace".
        nameParts_ += (nameParts_.empty() ? "" : " ") + std::string(part);
    }
}

void PersonDraft::AddEMail(std::string_view address, int rank, std::int64_t line) {
    if (!Trimmed(address).empty()) {
        emails_.push_back({std::string(address), line});
        // Pushed together with the address, since ChooseEMail finds an address's rank by its
        // index.
        emailRanks_.push_back(rank);
    }
}

void PersonDraft::AddPhone(std::string_view number, PhoneKind kind, int rank, std::int64_t line) {
    if (!Trimmed(number).empty()) {
        phones_.push_back({std::string(number), kind, rank, line});
    }
}

void PersonDraft::SetBirthday(const Birthday& birthday, std::string_view written,
                              std::int64_t line) {
    // A birthday of the form None leaves the way open for a later one; an Unreadable one is kept,
    // so that it gets its note.
    if (birthday_ || birthday.Is == Birthday::Form::None) {
        return;
    }
    birthday_ = birthday;
    birthdayText_ = {std::string(Trimmed(written)), line};
}

// Puts `where_` before the text, so callers pass the text without it.
void PersonDraft::Note(std::int64_t line, std::string kind, std::string text) {
    notes_.push_back({line, std::move(kind), where_ + text});
}

PersonRecord PersonDraft::Finish(ReadingDay today, std::vector<ImportNote>& notes) {
    // The order of these steps is the order of their notes on one line.
    ChooseName();
    AgeFromBirthday(today);
    ChooseEMail();
    PlacePhones();
    PersonRecord person;
    Store(person);
    // Notes on stored values wait in `valueNotes_` until the whole record is known, because only
    // then is it clear whether the person is blank.
    if (!person.IsBlank()) {
        notes_.insert(notes_.end(), valueNotes_.begin(), valueNotes_.end());
    }
    // Stable, so that notes of one line keep the order they were made in, the reader's own first.
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.Line < b.Line; });
    notes.insert(notes.end(), notes_.begin(), notes_.end());
    return person;
}

void PersonDraft::ChooseName() {
    auto& name = values_[static_cast<int>(Field::Name)];
    if ((!name || Trimmed(name->Text).empty()) && !nameParts_.empty()) {
        // Name parts carry no line of their own, so the name gets the line where the person
        // begins.
        name = Value{nameParts_, line_};
    }
}

// The preferred address, or the first; every other one is named.
void PersonDraft::ChooseEMail() {
    if (emails_.empty()) {
        return;
    }
    // Sorts indices, as addresses and ranks lie in two vectors. Equal ranks keep the input's
    // order: ranks 1000, 1, 1000 give the order 1, 0, 2.
    std::vector<std::size_t> order(emails_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return emailRanks_[a] < emailRanks_[b];
    });
    auto& field = values_[static_cast<int>(Field::EMail)];
    // Stays 0 when the field already holds an address, so that every collected one is noted as
    // left out.
    std::size_t first = 0;
    if (!field || Trimmed(field->Text).empty()) {
        field = emails_[order[0]];
        first = 1;
    }
    for (std::size_t index = first; index < order.size(); ++index) {
        const Value& other = emails_[order[index]];
        Note(other.Line, "another e-mail left out",
             "e-mail " + Quoted(other.Text) + " left out; E-Mail holds " + Quoted(field->Text));
    }
}

// Numbers typed home and work take their own fields first, the preferred one first within a
// type; then mobile and other numbers, the preferred first, fill a field still free. Every
// number left over is named.
void PersonDraft::PlacePhones() {
    std::vector<std::size_t> order(phones_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return phones_[a].Rank < phones_[b].Rank;
    });
    std::vector<bool> placed(phones_.size(), false);
    auto& home = values_[static_cast<int>(Field::HomePhone)];
    auto& work = values_[static_cast<int>(Field::WorkPhone)];
    const auto free = [](const std::optional<Value>& slot) {
        return !slot || Trimmed(slot->Text).empty();
    };
    for (const std::size_t index : order) {
        const Phone& phone = phones_[index];
        // For a kind other than home this names the work field, but the test below lets only home
        // and work numbers use it.
        auto& own = phone.Kind == PhoneKind::Home ? home : work;
        if ((phone.Kind == PhoneKind::Home || phone.Kind == PhoneKind::Work) && free(own)) {
            own = Value{phone.Number, phone.Line};
            placed[index] = true;
        }
    }
    // A second pass, so that a mobile number can't take a field that a home or work number further
    // on needs. With mobile 1, home 2 and mobile 3 of equal rank, 2 goes to Home Phone, 1 to Work
    // Phone, and 3 is left over.
    for (const std::size_t index : order) {
        const Phone& phone = phones_[index];
        if (phone.Kind != PhoneKind::Mobile && phone.Kind != PhoneKind::Other) {
            continue;
        }
        auto* slot = free(home) ? &home : free(work) ? &work : nullptr;
        if (!slot) {
            continue;
        }
        *slot = Value{phone.Number, phone.Line};
        placed[index] = true;
        if (phone.Kind == PhoneKind::Mobile) {
            const std::string field = slot == &home ? "Home Phone" : "Work Phone";
            Note(phone.Line, "mobile number in " + field,
                 "mobile number " + Quoted(phone.Number) + " stored in " + field);
        }
    }
    for (std::size_t index = 0; index < phones_.size(); ++index) {
        if (placed[index]) {
            continue;
        }
        const Phone& phone = phones_[index];
        std::string why;
        if (phone.Kind == PhoneKind::FaxOrPager) {
            why = "the list keeps no such number";
        } else if (phone.Kind == PhoneKind::Home) {
            // A home number is left over only when Home Phone was taken, so `home` has a value
            // here; the same holds for `work` below.
            why = "Home Phone holds " + Quoted(home->Text);
        } else if (phone.Kind == PhoneKind::Work) {
            why = "Work Phone holds " + Quoted(work->Text);
        } else {
            why = "Home Phone and Work Phone hold others";
        }
        Note(phone.Line, {}, KindWord(phone.Kind) + Quoted(phone.Number) + " left out: " + why);
    }
}

void PersonDraft::AgeFromBirthday(ReadingDay today) {
    if (!birthday_) {
        return;
    }
    const std::string written = Quoted(birthdayText_.Text);
    const std::int64_t line = birthdayText_.Line;
    switch (birthday_->Is) {
        case Birthday::Form::NoYear:
            Note(line, "birthday without a year", "birthday " + written + " has no year; no Age");
            return;
        case Birthday::Form::Unreadable:
            Note(line, {}, "birthday " + written + " is no date Giftkeeper reads; left out");
            return;
        default:
            break;
    }
    // Looked at after the form, so a birthday without a year or one that can't be read gets its
    // own note even when Age is given.
    auto& age = values_[static_cast<int>(Field::Age)];
    if (age && !Trimmed(age->Text).empty()) {
        Note(line, "birthday left out, Age given",
             "birthday " + written + " left out; Age is given as " + Quoted(age->Text));
        return;
    }
    const std::optional<int> years = AgeOn(*birthday_, today);
    // An age of 999 is still stored; 1000 is not. No value from AgeOn is reported as a birthday
    // after today.
    if (!years || *years > 999) {
        Note(line, {},
             "birthday " + written + (years ? " is over 999 years ago" : " is after today") +
                 "; no Age");
        return;
    }
    age = Value{std::to_string(*years), line};
    Note(line, "birthday gave Age",
         "Age " + std::to_string(*years) + " from the birthday " + written +
             ", on the day of the import");
}

void PersonDraft::Store(PersonRecord& person) {
    for (const Field field : AllFields) {
        const auto& value = values_[static_cast<int>(field)];
        // SetImported must run before StoredNote, which reads the value back from the record. A
        // field without a slot is not touched.
        if (value && SetImported(person, field, value->Text)) {
            valueNotes_.push_back({value->Line, {}, where_ + StoredNote(person, field)});
        }
    }
}

}  // namespace giftkeeper
