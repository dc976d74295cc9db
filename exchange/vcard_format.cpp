// SPDX-License-Identifier: GPL-3.0-or-later
// Writing vCard 4.0, and reading the cards of phones and address books back into records.
#include "exchange/vcard_format.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "exchange/stored_value.h"
#include "list/code_page.h"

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

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& letter : upper) {
        if (letter >= 'a' && letter <= 'z') {
            letter = static_cast<char>(letter - 'a' + 'A');
        }
    }
    return upper;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t index = 0; index < a.size(); ++index) {
        char x = a[index], y = b[index];
        x = x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x;
        y = y >= 'a' && y <= 'z' ? static_cast<char>(y - 'a' + 'A') : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    for (std::size_t index = 0; index + part.size() <= text.size(); ++index) {
        if (SameIgnoringCase(text.substr(index, part.size()), part)) {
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
    std::string Name;  // upper case, without its group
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
    // Whether a parameter `parameter` has `value`, in any letter case.
    bool Has(std::string_view parameter, std::string_view value) const {
        for (const Parameter& each : Parameters) {
            if (each.Name == parameter) {
                for (const std::string& given : each.Values) {
                    if (SameIgnoringCase(given, value)) {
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
        if (SameIgnoringCase(value, name)) {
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
        name.remove_prefix(dot + 1);  // a group: "item1.TEL"
    }
    property.Name = Upper(name);
    for (std::size_t index = 1; index < parts.size(); ++index) {
        const std::string_view part = parts[index];
        const std::size_t equals = part.find('=');
        Parameter parameter;
        std::string_view values = part;
        if (equals == std::string_view::npos) {
            parameter.Name = IsEncodingName(part) ? "ENCODING" : "TYPE";
        } else {
            parameter.Name = Upper(part.substr(0, equals));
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

// The property's value as UTF-8, its transfer encoding and character set undone; escapes stay.
std::string DecodedValue(const Property& property) {
    std::string bytes = property.Has("ENCODING", "QUOTED-PRINTABLE")
                            ? QuotedPrintableDecoded(property.Value)
                            : property.Value;
    const std::string_view charset = property.First("CHARSET").value_or("UTF-8");
    const bool windows =
        SameIgnoringCase(charset, "WINDOWS-1252") || SameIgnoringCase(charset, "CP1252");
    if (windows || SameIgnoringCase(charset, "ISO-8859-1") || SameIgnoringCase(charset, "LATIN1")) {
        std::u16string text;
        for (const char byte : bytes) {
            const auto value = static_cast<unsigned char>(byte);
            text += windows ? DecodeByte(value) : static_cast<char16_t>(value);
        }
        bytes.clear();
        AppendUtf8(text, bytes);
    } else if (!SameIgnoringCase(charset, "UTF-8") && !SameIgnoringCase(charset, "US-ASCII")) {
        throw ImportError(property.Line, "the character set " + std::string(charset) +
                                             " is not one Giftkeeper reads");
    }
    if (InvalidUtf8At(bytes) != std::string::npos) {
        throw ImportError(property.Line, "this value is not UTF-8 text");
    }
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

class CardReader {
  public:
    explicit CardReader(std::string_view text) : text_(text) {}

    // Reads the next card into `card`; false when the file has no more.
    bool NextCard(Card& card) {
        bool inCard = false;
        bool base64 = false;
        while (position_ < text_.size()) {
            const std::int64_t number = next_line_;
            const std::string line = LogicalLine(inCard && version21_);
            if (line.find_first_not_of(" \t") == std::string::npos) {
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
            const bool vcard = SameIgnoringCase(property->Value, "VCARD");
            if (property->Name == "BEGIN" && vcard) {
                if (inCard) {
                    throw ImportError(number, "a card begins inside the card of line " +
                                                  std::to_string(card.Line));
                }
                inCard = true;
                card.Line = number;
                ++card.Number;
                card.Properties.clear();
                version21_ = false;
                continue;
            }
            if (!inCard) {
                throw ImportError(number, "a vCard file must begin each card with BEGIN:VCARD");
            }
            if (property->Name == "END" && vcard) {
                return true;
            }
            if (property->Name == "VERSION") {
                version21_ = property->Value == "2.1";
            }
            base64 = property->Has("ENCODING", "BASE64") || property->Has("ENCODING", "B");
            card.Properties.push_back(std::move(*property));
        }
        if (inCard) {
            throw ImportError(card.Line, "the card that begins here has no END:VCARD");
        }
        return false;
    }

  private:
    // The next physical line, without its line end.
    std::string_view PhysicalLine() {
        std::size_t end = text_.find_first_of("\r\n", position_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        const std::string_view line = text_.substr(position_, end - position_);
        if (end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() &&
            text_[end + 1] == '\n') {
            ++end;
        }
        position_ = end + 1;
        ++next_line_;
        return line;
    }

    bool NextLineFolded() const {
        return position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t');
    }

    // The next content line with its folded lines joined, and, for quoted-printable, its soft
    // line breaks. vCard 2.1 keeps the white space that begins a folded line; 3.0 and 4.0 drop
    // it.
    std::string LogicalLine(bool version21) {
        std::string line(PhysicalLine());
        while (NextLineFolded()) {
            line += PhysicalLine().substr(version21 ? 0 : 1);
        }
        const std::size_t colon = ValueColon(line);
        if (colon != std::string::npos &&
            ContainsIgnoringCase(std::string_view(line).substr(0, colon), "QUOTED-PRINTABLE")) {
            while (line.ends_with('=') && position_ < text_.size()) {
                line.pop_back();
                line += PhysicalLine();
            }
        }
        return line;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::int64_t next_line_ = 1;
    bool version21_ = false;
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

struct Phone {
    const Property* Tel;
    bool Home;
    bool Work;
};

// Reads one card into a person; notes what it changed or left out.
PersonRecord ReadCard(const Card& card, ImportedPeople& imported) {
    const Property* version = nullptr;
    for (const Property& property : card.Properties) {
        if (property.Name == "VERSION") {
            version = &property;
        }
    }
    const bool version21 = version && version->Value == "2.1";
    const auto where = [&card] { return "card " + std::to_string(card.Number) + ", "; };

    std::array<const Property*, FieldCount> sources{};
    const Property* structuredName = nullptr;
    std::vector<Phone> phones;
    std::map<std::string, int> leftOut;
    for (const Property& property : card.Properties) {
        std::optional<Field> field;
        if (property.Name == "VERSION" || property.Name == "UID") {
            continue;  // a UID is the writer's own, and says nothing of the person
        } else if (property.Name == "FN") {
            field = Field::Name;
        } else if (property.Name == "N") {
            if (structuredName) {
                ++leftOut["N"];
            } else {
                structuredName = &property;
            }
            continue;
        } else if (property.Name == "EMAIL") {
            field = Field::EMail;
        } else if (property.Name == "NOTE") {
            field = Field::Comments;
        } else if (property.Name == "TEL") {
            phones.push_back(
                {&property, property.Has("TYPE", "HOME"), property.Has("TYPE", "WORK")});
            continue;
        } else {
            field = ExtensionField(property.Name);
        }
        if (field && !sources[static_cast<int>(*field)]) {
            sources[static_cast<int>(*field)] = &property;
        } else {
            ++leftOut[property.Name];
        }
    }
    // The phones: the first of each type, then those of neither type where room is left.
    auto& home = sources[static_cast<int>(Field::HomePhone)];
    auto& work = sources[static_cast<int>(Field::WorkPhone)];
    for (Phone& phone : phones) {
        if (phone.Home && !home) {
            home = std::exchange(phone.Tel, nullptr);
        } else if (phone.Work && !phone.Home && !work) {
            work = std::exchange(phone.Tel, nullptr);
        }
    }
    for (Phone& phone : phones) {
        if (phone.Tel && !phone.Home && !phone.Work) {
            if (!home) {
                home = std::exchange(phone.Tel, nullptr);
            } else if (!work) {
                work = std::exchange(phone.Tel, nullptr);
            }
        }
        if (phone.Tel) {
            ++leftOut["TEL"];
        }
    }
    // An N that holds no more than the FN, as the whole family name (as this program writes
    // 3.0), loses nothing when it is left out.
    if (structuredName && sources[static_cast<int>(Field::Name)] &&
        DecodedValue(*structuredName) !=
            DecodedValue(*sources[static_cast<int>(Field::Name)]) + ";;;;") {
        ++leftOut["N"];
    }
    if (!sources[static_cast<int>(Field::Name)] && !structuredName) {
        throw ImportError(card.Line,
                          "card " + std::to_string(card.Number) + " has no name (no FN or N)");
    }

    PersonRecord person;
    const auto set = [&](Field field, const std::string& value, std::int64_t line) {
        if (SetImported(person, field, value)) {
            imported.Notes.push_back({line, {}, where() + StoredNote(person, field)});
        }
    };
    for (Field field : AllFields) {
        const Property* property = sources[static_cast<int>(field)];
        if (!property) {
            continue;
        }
        const std::string value = DecodedValue(*property);
        const bool uri = property->Has("VALUE", "URI");
        if (uri && SameIgnoringCase(std::string_view(value).substr(0, 4), "TEL:")) {
            set(field, value.substr(4), property->Line);
        } else {
            set(field, uri ? value : Unescaped(value, version21), property->Line);
        }
    }
    if (!sources[static_cast<int>(Field::Name)]) {
        set(Field::Name, NameFromParts(DecodedValue(*structuredName), version21),
            structuredName->Line);
    }
    if (!leftOut.empty()) {
        std::string names;
        int count = 0;
        for (const auto& [name, times] : leftOut) {
            names += (names.empty() ? "" : ", ") + name;
            if (times > 1) {
                names += " \xC3\x97" + std::to_string(times);
            }
            count += times;
        }
        imported.Notes.push_back(
            {card.Line,
             {},
             where() + std::to_string(count) +
                 (count == 1 ? " property left out: " : " properties left out: ") + names});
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

ImportedPeople ReadVCards(std::string_view text) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.starts_with(Bom)) {
        text.remove_prefix(Bom.size());
    }
    ImportedPeople imported;
    // A person a card: the records are not moved as the list of them grows. Only a hint, kept
    // modest, since a reserve is taken whole.
    std::size_t cards = 0;
    for (std::size_t end = 0; (end = text.find("END:VCARD", end)) != std::string_view::npos;
         ++end) {
        ++cards;
    }
    imported.People.reserve(std::min<std::size_t>(cards, 1 << 17));
    CardReader reader(text);
    for (Card card; reader.NextCard(card);) {
        PersonRecord person = ReadCard(card, imported);
        if (!IsEmptyPerson(person)) {
            imported.People.push_back(std::move(person));
        }
    }
    return imported;
}

}  // namespace giftkeeper
