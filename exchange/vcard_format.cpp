// SPDX-License-Identifier: GPL-3.0-or-later
// Writing vCard 4.0, and reading the cards of phones and address books back into records.
#include "exchange/vcard_format.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "exchange/person_draft.h"
#include "exchange/stored_value.h"
#include "list/code_page.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// The property of each field, in record order; the phones carry their TYPE.
constexpr std::array<std::string_view, FieldCount> Properties = {
    "FN",
    "X-GIFTKEEPER-AGE",
    "X-GIFTKEEPER-RELATION",
    "TEL;TYPE=home",
    "TEL;TYPE=work",
    "EMAIL",
    "NOTE",
    "X-GIFTKEEPER-SHIRT",
    "X-GIFTKEEPER-PANTS-WAIST",
    "X-GIFTKEEPER-PANTS-LENGTH",
    "X-GIFTKEEPER-SHOES",
    "X-GIFTKEEPER-HAT",
    "X-GIFTKEEPER-RING",
    "X-GIFTKEEPER-COAT",
};

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    for (std::size_t index = 0; index + part.size() <= text.size(); ++index) {
        if (EqualIgnoringAsciiCase(text.substr(index, part.size()), part)) {
            return true;
        }
    }
    return false;
}

// ---- Writing -----------------------------------------------------------------------------

// Appends `text` in UTF-8 with the escapes of a text value: \\ \, \; and \n for a line break.
void AppendEscaped(std::u16string_view text, std::string& out) {
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t character = text[index];
        if (character != u'\\' && character != u',' && character != u';' && character != u'\r' &&
            character != u'\n') {
            continue;
        }
        AppendUtf8(text.substr(start, index - start), out);
        if (character == u'\r' || character == u'\n') {
            if (character == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n') {
                ++index;
            }
            out += "\\n";
        } else {
            out += '\\';
            out += static_cast<char>(character);
        }
        start = index + 1;
    }
    AppendUtf8(text.substr(start), out);
}

// Appends a content line folded at 75 octets, never inside a UTF-8 sequence; each line after
// the first begins with a space.
void AppendFolded(std::string_view line, std::string& out) {
    std::size_t room = 75;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out += line.substr(0, cut);
        out += "\r\n ";
        line.remove_prefix(cut);
        room = 74;
    }
    out += line;
    out += "\r\n";
}

// ---- Reading -----------------------------------------------------------------------------

struct Parameter {
    std::string Name;  // upper case; a 2.1 parameter without a name gets TYPE or ENCODING
    std::vector<std::string> Values;
};

struct Property {
    std::int64_t Line = 0;
    std::string Group;  // upper case: "ITEM1" of "item1.TEL", or empty
    std::string Name;   // upper case, without its group
    std::vector<Parameter> Parameters;
    std::string Value;

    // The first value of the parameter, or nothing.
    std::optional<std::string_view> First(std::string_view parameter) const {
        for (const Parameter& each : Parameters) {
            if (each.Name == parameter && !each.Values.empty()) {
                return each.Values.front();
            }
        }
        return std::nullopt;
    }
    bool HasParameter(std::string_view parameter) const {
        return std::any_of(Parameters.begin(), Parameters.end(),
                           [&](const Parameter& each) { return each.Name == parameter; });
    }
    // Whether a parameter `parameter` has `value`, in any letter case.
    bool Has(std::string_view parameter, std::string_view value) const {
        for (const Parameter& each : Parameters) {
            if (each.Name == parameter) {
                for (const std::string& given : each.Values) {
                    if (EqualIgnoringAsciiCase(given, value)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
};

// Where the name part of a content line ends: its first colon outside double quotes.
std::size_t ValueColon(std::string_view line) {
    bool quoted = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (line[index] == '"') {
            quoted = !quoted;
        } else if (line[index] == ':' && !quoted) {
            return index;
        }
    }
    return std::string_view::npos;
}

// Splits at `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '"') {
            quoted = !quoted;
        } else if (text[index] == separator && !quoted) {
            parts.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool IsEncodingName(std::string_view value) {
    for (const std::string_view name : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"}) {
        if (EqualIgnoringAsciiCase(value, name)) {
            return true;
        }
    }
    return false;
}

std::optional<Property> ParseProperty(std::string_view line, std::int64_t number) {
    const std::size_t colon = ValueColon(line);
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Property property;
    property.Line = number;
    property.Value = line.substr(colon + 1);
    const std::vector<std::string_view> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
    std::string_view name = parts[0];
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        property.Group = AsciiUpperCase(name.substr(0, dot));  // a group: "item1.TEL"
        name.remove_prefix(dot + 1);
    }
    property.Name = AsciiUpperCase(name);
    for (std::size_t index = 1; index < parts.size(); ++index) {
        const std::string_view part = parts[index];
        const std::size_t equals = part.find('=');
        Parameter parameter;
        std::string_view values = part;
        if (equals == std::string_view::npos) {
            parameter.Name = IsEncodingName(part) ? "ENCODING" : "TYPE";
        } else {
            parameter.Name = AsciiUpperCase(part.substr(0, equals));
            values = part.substr(equals + 1);
        }
        for (std::string_view value : SplitOutsideQuotes(values, ',')) {
            std::string plain;
            std::copy_if(value.begin(), value.end(), std::back_inserter(plain),
                         [](char character) { return character != '"'; });
            // Inside quotes, vCard 4.0 separates values by commas too: TYPE="voice,home".
            for (std::string_view each : SplitOutsideQuotes(plain, ',')) {
                parameter.Values.emplace_back(each);
            }
        }
        property.Parameters.push_back(std::move(parameter));
    }
    return property;
}

int HexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

std::string QuotedPrintableDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '=' && index + 2 < text.size() && HexDigit(text[index + 1]) >= 0 &&
            HexDigit(text[index + 2]) >= 0) {
            decoded +=
                static_cast<char>(HexDigit(text[index + 1]) * 16 + HexDigit(text[index + 2]));
            index += 2;
        } else {
            decoded += text[index];
        }
    }
    return decoded;
}

// The property's value as UTF-8 with its transfer encoding undone; escapes stay. The input
// was decoded as a whole, so a character set applies to quoted-printable bytes only; bytes that
// are no UTF-8 are read as Windows-1252, and `recoded` says so.
std::string DecodedValue(const Property& property, bool& recoded) {
    recoded = false;
    const std::string_view charset = property.First("CHARSET").value_or("UTF-8");
    const bool windows = EqualIgnoringAsciiCase(charset, "WINDOWS-1252") ||
                         EqualIgnoringAsciiCase(charset, "CP1252");
    const bool latin1 =
        EqualIgnoringAsciiCase(charset, "ISO-8859-1") || EqualIgnoringAsciiCase(charset, "LATIN1");
    if (!windows && !latin1 && !EqualIgnoringAsciiCase(charset, "UTF-8") &&
        !EqualIgnoringAsciiCase(charset, "US-ASCII")) {
        throw ImportError(property.Line, "the character set " + std::string(charset) +
                                             " is not one Giftkeeper reads");
    }
    if (!property.Has("ENCODING", "QUOTED-PRINTABLE")) {
        return property.Value;
    }
    std::string bytes = QuotedPrintableDecoded(property.Value);
    if (!windows && !latin1 && InvalidUtf8At(bytes) == std::string::npos) {
        return bytes;
    }
    recoded = !windows && !latin1;
    std::u16string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += latin1 ? static_cast<char16_t>(value) : DecodeByte(value);
    }
    bytes.clear();
    AppendUtf8(text, bytes);
    return bytes;
}

// Undoes the backslash escapes of a text value: vCard 3.0 and 4.0 escape \ , ; and line
// breaks; vCard 2.1 only the semicolon (and a backslash before one).
std::string Unescaped(std::string_view text, bool version21) {
    std::string plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\' || index + 1 >= text.size()) {
            plain += text[index];
            continue;
        }
        const char next = text[index + 1];
        if (next == ';' || next == '\\') {
            plain += next;
        } else if (!version21 && next == ',') {
            plain += next;
        } else if (!version21 && (next == 'n' || next == 'N')) {
            plain += '\n';
        } else {
            plain += '\\';
            plain += next;
        }
        ++index;
    }
    return plain;
}

// Splits a structured value at the semicolons that are no escapes.
std::vector<std::string_view> Components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\') {
            ++index;
        } else if (text[index] == ';') {
            parts.push_back(text.substr(start, index - start));
            start = index + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// N: family; given; additional; prefixes; suffixes, as the name is said: "Dr. John Philip
// Stevenson Jr.". A component's list of values is read with spaces between them.
std::string NameFromParts(std::string_view value, bool version21) {
    const std::vector<std::string_view> parts = Components(value);
    std::string name;
    for (const std::size_t index : {3, 1, 2, 0, 4}) {
        if (index >= parts.size()) {
            continue;
        }
        for (std::string_view each :
             version21 ? std::vector{parts[index]} : SplitOutsideQuotes(parts[index], ',')) {
            std::string word = Unescaped(each, version21);
            const auto first = word.find_first_not_of(' ');
            if (first == std::string::npos) {
                continue;
            }
            name += (name.empty() ? "" : " ") + word.substr(first);
        }
    }
    return name;
}

// The cards of a file, each as its properties with the line each begins on.
struct Card {
    std::int64_t Line = 0;
    int Number = 0;
    std::vector<Property> Properties;
};

bool IsQuotedPrintable(std::string_view line) {
    const std::size_t colon = ValueColon(line);
    return colon != std::string_view::npos &&
           ContainsIgnoringCase(line.substr(0, colon), "QUOTED-PRINTABLE");
}

// Reads the input card by card; a card is read again from its beginning when the text in hand
// ends inside it, so that no more than the card is held.
class CardReader {
  public:
    explicit CardReader(TextInput& input) : input_(input) {}

    // Reads the next card into `card`; false when the input has no more.
    bool NextCard(Card& card) {
        for (;;) {
            text_ = input_.Rest();
            atEnd_ = input_.AtEnd();
            position_ = 0;
            next_line_ = line_;
            kept_ = 0;
            kept_line_ = line_;
            try {
                const bool found = Parse(card);
                input_.Take(std::min(position_, text_.size()));
                line_ = next_line_;
                return found;
            } catch (const MoreTextNeeded&) {
                input_.Take(kept_);  // the blank lines before the card are done with
                line_ = kept_line_;
                input_.Fill();
            }
        }
    }

  private:
    bool Parse(Card& card) {
        bool inCard = false;
        bool base64 = false;
        bool version21 = false;
        while (position_ < text_.size() || !atEnd_) {
            if (position_ >= text_.size()) {
                throw MoreTextNeeded{};
            }
            const std::int64_t number = next_line_;
            const std::string line = LogicalLine(inCard && version21);
            if (line.find_first_not_of(" \t") == std::string::npos) {
                if (!inCard) {
                    kept_ = std::min(position_, text_.size());
                    kept_line_ = next_line_;
                }
                continue;
            }
            std::optional<Property> property = ParseProperty(line, number);
            if (!property) {
                // The data of a vCard 2.1 picture may run on over lines of its own.
                if (inCard && base64) {
                    continue;
                }
                throw ImportError(number, inCard ? "this line is no vCard property"
                                                 : "a vCard file must begin each card with "
                                                   "BEGIN:VCARD");
            }
            const bool vcard = EqualIgnoringAsciiCase(property->Value, "VCARD");
            if (property->Name == "BEGIN" && vcard) {
                if (inCard) {
                    throw ImportError(number, "a card begins inside the card of line " +
                                                  std::to_string(card.Line));
                }
                inCard = true;
                card.Line = number;
                card.Number = number_ + 1;
                card.Properties.clear();
                continue;
            }
            if (!inCard) {
                throw ImportError(number, "a vCard file must begin each card with BEGIN:VCARD");
            }
            if (property->Name == "END" && vcard) {
                ++number_;
                return true;
            }
            if (property->Name == "VERSION") {
                version21 = property->Value == "2.1";
            }
            base64 = property->Has("ENCODING", "BASE64") || property->Has("ENCODING", "B");
            card.Properties.push_back(std::move(*property));
        }
        if (inCard) {
            throw ImportError(card.Line, "the card that begins here has no END:VCARD");
        }
        return false;
    }

    // The next physical line, without its line end.
    std::string_view PhysicalLine() {
        std::size_t end = position_;
        while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') {
            ++end;
        }
        if (end == text_.size()) {
            if (!atEnd_) {
                throw MoreTextNeeded{};
            }
            end = text_.size();
        }
        const std::string_view line = text_.substr(position_, end - position_);
        if (end < text_.size() && text_[end] == '\r') {
            if (end + 1 >= text_.size() && !atEnd_) {
                throw MoreTextNeeded{};
            }
            if (end + 1 < text_.size() && text_[end + 1] == '\n') {
                ++end;
            }
        }
        position_ = end + 1;
        ++next_line_;
        return line;
    }

    bool NextLineFolded() const {
        if (position_ >= text_.size()) {
            if (!atEnd_) {
                throw MoreTextNeeded{};
            }
            return false;
        }
        return text_[position_] == ' ' || text_[position_] == '\t';
    }

    // The next content line with its folded lines joined, and, for quoted-printable, its soft
    // line breaks ("=" at a line's end), with or without a folding space after them. vCard 2.1
    // keeps the white space that begins a folded line; 3.0 and 4.0 drop it.
    std::string LogicalLine(bool version21) {
        std::string line(PhysicalLine());
        bool quotedPrintable = IsQuotedPrintable(line);
        for (;;) {
            if (quotedPrintable) {
                const std::size_t last = line.find_last_not_of(" \t");
                if (last != std::string::npos && line[last] == '=' && position_ < text_.size()) {
                    line.resize(last);
                    std::string_view next = PhysicalLine();
                    if (next.starts_with(' ') || next.starts_with('\t')) {
                        next.remove_prefix(1);
                    }
                    line += next;
                    continue;
                }
                if (last != std::string::npos && line[last] == '=' && !atEnd_) {
                    throw MoreTextNeeded{};
                }
            }
            if (!NextLineFolded()) {
                return line;
            }
            line += PhysicalLine().substr(version21 ? 0 : 1);
            quotedPrintable = quotedPrintable || IsQuotedPrintable(line);
        }
    }

    TextInput& input_;
    std::string_view text_;
    bool atEnd_ = false;
    std::size_t position_ = 0;
    std::int64_t line_ = 1;       // of the first line not yet taken
    std::int64_t next_line_ = 1;  // of the line at `position_`
    std::size_t kept_ = 0;        // how much of `text_` is blank lines done with
    std::int64_t kept_line_ = 1;
    int number_ = 0;  // cards read
};

std::optional<Field> ExtensionField(const std::string& name) {
    for (Field field : AllFields) {
        const std::string_view property = Properties[static_cast<int>(field)];
        if (property.starts_with("X-") && property == name) {
            return field;
        }
    }
    return std::nullopt;
}

// ---- One card into one person, in steps: the sources chosen, drafted, stored, reported -----

struct LeftOutProperty {
    std::string Name;
    int Times;
    std::int64_t Line;
};

// What a card gives: the property for each field, the name's parts, every e-mail and phone,
// the birthday, and what is left out.
struct CardSources {
    bool Version21 = false;
    std::array<const Property*, FieldCount> Fields{};
    const Property* StructuredName = nullptr;
    const Property* Birthday = nullptr;
    std::vector<const Property*> EMails, Phones;
    std::map<std::string, std::string_view> Labels;  // Apple's X-ABLabel of each group
    std::vector<LeftOutProperty> LeftOut;
};

// Properties about the card rather than the person: read by nobody, noted never.
bool IsAboutTheCard(const std::string& name) {
    return name == "VERSION" || name == "UID" || name == "PRODID" || name == "REV" ||
           name == "X-ABLABEL";
}

void CountLeftOut(const Property& property, CardSources& sources) {
    for (LeftOutProperty& each : sources.LeftOut) {
        if (each.Name == property.Name) {
            ++each.Times;
            return;
        }
    }
    sources.LeftOut.push_back({property.Name, 1, property.Line});
}

CardSources ChooseSources(const Card& card) {
    CardSources sources;
    for (const Property& property : card.Properties) {
        if (property.Name == "VERSION") {
            sources.Version21 = property.Value == "2.1";
        } else if (property.Name == "X-ABLABEL" && !property.Group.empty()) {
            sources.Labels.emplace(property.Group, property.Value);
        }
    }
    for (const Property& property : card.Properties) {
        std::optional<Field> field;
        if (IsAboutTheCard(property.Name)) {
            continue;
        } else if (property.Name == "FN") {
            field = Field::Name;
        } else if (property.Name == "N" && !sources.StructuredName) {
            sources.StructuredName = &property;
            continue;
        } else if (property.Name == "EMAIL") {
            sources.EMails.push_back(&property);
            continue;
        } else if (property.Name == "TEL") {
            sources.Phones.push_back(&property);
            continue;
        } else if (property.Name == "BDAY" && !sources.Birthday) {
            sources.Birthday = &property;
            continue;
        } else if (property.Name == "NOTE") {
            field = Field::Comments;
        } else {
            field = ExtensionField(property.Name);
        }
        if (field && !sources.Fields[static_cast<int>(*field)]) {
            sources.Fields[static_cast<int>(*field)] = &property;
        } else {
            CountLeftOut(property, sources);
        }
    }
    return sources;
}

// vCard 4.0's PREF=n, lowest first; 3.0's TYPE=pref and 2.1's bare PREF.
int RankOf(const Property& property) {
    if (const auto pref = property.First("PREF")) {
        int rank = 0;
        for (const char digit : *pref) {
            if (digit < '0' || digit > '9' || rank > 100) {
                return PreferredRank;
            }
            rank = rank * 10 + (digit - '0');
        }
        return std::max(rank, PreferredRank);
    }
    return property.Has("TYPE", "PREF") ? PreferredRank : PlainRank;
}

PhoneKind KindOf(const Property& tel, const CardSources& sources) {
    if (const auto label = sources.Labels.find(tel.Group); label != sources.Labels.end()) {
        if (const std::optional<PhoneKind> kind = PhoneKindOfLabel(label->second)) {
            return *kind;
        }
    }
    if (tel.Has("TYPE", "FAX") || tel.Has("TYPE", "PAGER")) {
        return PhoneKind::FaxOrPager;
    }
    if (tel.Has("TYPE", "HOME")) {
        return PhoneKind::Home;
    }
    if (tel.Has("TYPE", "WORK")) {
        return PhoneKind::Work;
    }
    if (tel.Has("TYPE", "CELL") || tel.Has("TYPE", "MOBILE") || tel.Has("TYPE", "IPHONE")) {
        return PhoneKind::Mobile;
    }
    return PhoneKind::Other;
}

// Whether every word of `words` is a word of `name`: an N that says no more than the FN.
bool SaysNoMore(const std::string& words, const std::string& name) {
    std::vector<std::string_view> known;
    for (std::string_view rest = name; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        known.push_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    for (std::string_view rest = words; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        if (std::find(known.begin(), known.end(), rest.substr(0, space)) == known.end()) {
            return false;
        }
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return true;
}

// An N whose family name is the FN as written and whose other parts are empty, as this
// program's 3.0 cards have it: N repeats the name exactly, commas and spaces included.
bool IsWholeFamilyName(const Property& structured, const Property& full) {
    bool recoded = false;
    return DecodedValue(structured, recoded) == DecodedValue(full, recoded) + ";;;;";
}

class CardDrafter {
  public:
    CardDrafter(const CardSources& sources, PersonDraft& draft)
        : sources_(sources), draft_(draft) {}

    void Draft(const Card& card) {
        draft_.Begin(card.Line, "card " + std::to_string(card.Number) + ", ");
        for (const Field field : AllFields) {
            if (const Property* property = sources_.Fields[static_cast<int>(field)]) {
                draft_.SetField(field, Text(*property), property->Line);
            }
        }
        DraftName();
        for (const Property* email : sources_.EMails) {
            draft_.AddEMail(Text(*email), RankOf(*email), email->Line);
        }
        for (const Property* tel : sources_.Phones) {
            std::string number = Text(*tel);
            if (tel->Has("VALUE", "URI") && EqualIgnoringAsciiCase(number.substr(0, 4), "TEL:")) {
                number.erase(0, 4);
            }
            draft_.AddPhone(number, KindOf(*tel, sources_), RankOf(*tel), tel->Line);
        }
        DraftBirthday();
    }

  private:
    // The value as text: escapes undone, except in a URI ("tel:", "mailto:").
    std::string Text(const Property& property) {
        bool recoded = false;
        const std::string value = DecodedValue(property, recoded);
        if (recoded) {
            draft_.Note(property.Line, {},
                        property.Name + " is not UTF-8 text; read as Windows-1252");
        }
        return property.Has("VALUE", "URI") ? value : Unescaped(value, sources_.Version21);
    }

    // FN, or N where FN is missing or empty; an N beside an FN is noted only if it says more.
    void DraftName() {
        const Property* structured = sources_.StructuredName;
        if (!structured) {
            return;
        }
        bool recoded = false;
        const std::string parts =
            NameFromParts(DecodedValue(*structured, recoded), sources_.Version21);
        const Property* full = sources_.Fields[static_cast<int>(Field::Name)];
        const std::string name = full ? Text(*full) : std::string();
        if (name.find_first_not_of(" \t") == std::string::npos) {
            draft_.AddNamePart(parts);
        } else if (!SaysNoMore(parts, name) && !IsWholeFamilyName(*structured, *full)) {
            draft_.Note(structured->Line, "N left out", "N left out");
        }
    }

    void DraftBirthday() {
        const Property* property = sources_.Birthday;
        if (!property) {
            return;
        }
        const std::string text = Text(*property);
        Birthday birthday = ReadBirthday(text);
        // Apple writes a year it asks to be left out, the same on every card (1604).
        if (birthday.Is == Birthday::Form::Date && property->HasParameter("X-APPLE-OMIT-YEAR")) {
            const auto omitted = property->First("X-APPLE-OMIT-YEAR");
            if (!omitted || omitted->empty() || *omitted == std::to_string(birthday.Year)) {
                birthday.Is = Birthday::Form::NoYear;
                birthday.Year = 0;
            }
        }
        draft_.SetBirthday(birthday, text, property->Line);
    }

    const CardSources& sources_;
    PersonDraft& draft_;
};

void NoteLeftOut(const CardSources& sources, PersonDraft& draft) {
    for (const LeftOutProperty& each : sources.LeftOut) {
        draft.Note(each.Line, each.Name + " left out",
                   each.Name + " left out" +
                       (each.Times > 1 ? " \xC3\x97" + std::to_string(each.Times) : ""));
    }
}

// Reads one card into a person; notes what it changed or left out, in line order.
PersonRecord ReadCard(const Card& card, PersonDraft& draft, ReadingDay today,
                      std::vector<ImportNote>& notes) {
    const CardSources sources = ChooseSources(card);
    CardDrafter(sources, draft).Draft(card);
    NoteLeftOut(sources, draft);
    const std::size_t first = notes.size();
    PersonRecord person = draft.Finish(today, notes);
    const bool named = sources.Fields[static_cast<int>(Field::Name)] || sources.StructuredName;
    if (!named && !person.IsBlank()) {
        notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(first),
                     {card.Line, "card without a name",
                      "card " + std::to_string(card.Number) +
                          " has no name (no FN or N); imported without one"});
    }
    return person;
}
}  // namespace

void VCardWriter::WriteLine(std::string_view property, std::u16string_view text, std::string& out,
                            std::string_view after) {
    line_.assign(property);
    line_ += ':';
    AppendEscaped(text, line_);
    line_ += after;
    AppendFolded(line_, out);
}

void VCardWriter::Write(const PersonRecord& person, std::string& out) {
    out += version_ == Version::V4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                                   : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (version_ == Version::V3) {
        // N: family name; given names; additional names; prefixes; suffixes.
        WriteLine("N", ExportedContent(person, Field::Name), out, ";;;;");
    }
    for (Field field : AllFields) {
        const std::u16string_view text = ExportedContent(person, field);
        // Both versions require FN, so a person without a name has an empty one.
        if (text.empty() && field != Field::Name) {
            continue;
        }
        WriteLine(Properties[static_cast<int>(field)], text, out);
    }
    out += "UID:" + uids_.Next(person) + "\r\n";
    out += "END:VCARD\r\n";
}

void ReadVCards(TextInput& input, PeopleSink& sink, ReadingDay today) {
    CardReader reader(input);
    PersonDraft draft;
    std::vector<ImportNote> notes;
    for (Card card; reader.NextCard(card);) {
        notes.clear();
        const PersonRecord person = ReadCard(card, draft, today, notes);
        sink.Person(person, card.Line);
        for (ImportNote& note : notes) {
            sink.Note(std::move(note));
        }
    }
}

}  // namespace giftkeeper
