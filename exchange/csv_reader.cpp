// SPDX-License-Identifier: GPL-3.0-or-later
// Reading CSV into records, row by row: the columns known by what they mean, from the header
// row of the list's own export or of an address book's.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "exchange/csv_format.h"
#include "exchange/person_draft.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// Reads CSV text row by row, works out from the header row what each column means, and hands the
// sink one person per row together with notes on what was left out. The splitter cuts rows from
// the buffered input and starts a row over when the buffer ends inside it. The header is matched
// against several known sets of column names, and the best match gives a list of meanings parallel
// to the cells. Each later row is spread by those meanings over a draft, which is then finished
// into a record. The header must be settled, duplicates included, before any row is drafted.
struct Row {
    std::int64_t Line = 0;
    std::vector<std::string> Cells;  // the first `Count` are this row's; kept for the next
    std::size_t Count = 0;
};

// Splits the text into rows of cells, each with the line it begins on; a line ends at CR LF,
// LF or CR.
class CsvRows {
  public:
    explicit CsvRows(TextInput& input) : input_(input) {}

    // Reads the next row into `row`, reusing its cells; false at the end of the text.
    bool Next(Row& row, char separator) { return Read(row, separator, true); }
    // The same, leaving the row to be read again.
    bool Peek(Row& row, char separator) { return Read(row, separator, false); }

  private:
    bool Read(Row& row, char separator, bool take) {
        // A row is parsed from its first character on every attempt. When the loaded text runs out
        // inside it, MoreTextNeeded ends the attempt, more is loaded and the whole row is parsed
        // again, so no half-read state has to be kept.
        for (;;) {
            try {
                // The view, the offset and the line are all set anew on each attempt, as the last
                // one may have moved them before it failed.
                text_ = input_.Rest();
                atEnd_ = input_.AtEnd();
                position_ = 0;
                line_ = next_line_;
                // Text that ends with a line break leaves nothing here, so it gives no extra empty
                // row. Empty text that may still go on passes this test and makes Parse ask for
                // more.
                if (text_.empty() && atEnd_) {
                    return false;
                }
                Parse(row, separator);
                // Only a taken row moves the input and the line count forward. After a peek both
                // stay at the start of the row, so it can be parsed again with another separator.
                if (take) {
                    input_.Take(position_);
                    next_line_ = line_;
                }
                return true;
            } catch (const MoreTextNeeded&) {
                input_.Fill();
            }
        }
    }

    // The character at `position_`, or nothing at the end of the text; throws where the
    // text may go on.
    std::optional<char> At(std::size_t position) const {
        if (position < text_.size()) {
            return text_[position];
        }
        // The end of the loaded text is not yet the end of the input, so no answer is possible
        // here until more is loaded.
        if (!atEnd_) {
            throw MoreTextNeeded{};
        }
        return std::nullopt;
    }

    // Fills the row cell by cell up to and including its line end. A separator is always followed
    // by another cell, so "a," gives two cells, the second empty.
    void Parse(Row& row, char separator) {
        row.Line = line_;
        row.Count = 0;
        for (;;) {
            // Cells grows only when a row is longer than those before it. Cells past Count still
            // hold text of an earlier row and must not be read.
            if (row.Count == row.Cells.size()) {
                row.Cells.emplace_back();
            }
            Cell(row.Cells[row.Count++], separator);
            const std::optional<char> end = At(position_);
            if (!end) {
                return;
            }
            ++position_;
            if (*end == separator) {
                continue;
            }
            // A CR at the end of the loaded text makes At ask for more, so that a CR LF split
            // between two loads is not taken for two line ends.
            if (*end == '\r' && At(position_) == '\n') {
                ++position_;
            }
            ++line_;
            return;
        }
    }

    void Cell(std::string& cell, char separator) {
        cell.clear();
        // Quotes have a meaning only when the cell begins with one; further on in an unquoted cell
        // they are ordinary characters.
        if (At(position_) == '"') {
            // Remembered because line_ moves on with the breaks inside the cell, while the error
            // for an unclosed cell names the line where it opens.
            const std::int64_t opened = line_;
            ++position_;
            for (;;) {
                const std::size_t quote = text_.find('"', position_);
                if (quote == std::string_view::npos) {
                    if (!atEnd_) {
                        throw MoreTextNeeded{};
                    }
                    throw ImportError(opened, "a quoted cell that begins here is never closed");
                }
                const std::string_view part = text_.substr(position_, quote - position_);
                for (std::size_t index = 0; index < part.size(); ++index) {
                    // Counts each line break inside the quotes once: a LF counts, and a CR only
                    // when no LF follows it. Without this the line numbers of later rows would
                    // fall behind.
                    if (part[index] == '\n' || (part[index] == '\r' && (index + 1 >= part.size() ||
                                                                        part[index + 1] != '\n'))) {
                        ++line_;
                    }
                }
                cell += part;
                position_ = quote + 1;
                // A doubled quote stands for one quote in the cell: "a""b" is read as a"b. At the
                // end of the loaded text At asks for more, since the next character decides
                // whether this quote closes the cell.
                if (At(position_) == '"') {
                    cell += '"';
                    ++position_;
                    continue;
                }
                break;
            }
            // A closing quote may be followed only by the separator, a line end or the end of the
            // text. That character is left for Parse to consume.
            const std::optional<char> next = At(position_);
            if (next && *next != separator && *next != '\r' && *next != '\n') {
                throw ImportError(line_, "text after the closing quote of a cell");
            }
            return;
        }
        std::size_t end = position_;
        while (end < text_.size() && text_[end] != separator && text_[end] != '\r' &&
               text_[end] != '\n') {
            ++end;
        }
        // Without a separator or line end in sight, the cell is complete only if the input is at
        // its end; otherwise its remainder may still be to come.
        if (end == text_.size()) {
            if (!atEnd_) {
                throw MoreTextNeeded{};
            }
            end = text_.size();
        }
        cell.assign(text_.substr(position_, end - position_));
        position_ = end;
    }

    TextInput& input_;
    std::string_view text_;
    bool atEnd_ = false;
    std::size_t position_ = 0;
    // The line reached while parsing; it runs ahead during a peek or a failed attempt.
    std::int64_t line_ = 1;
    // The line on which the next untaken row begins, from which every attempt starts counting.
    std::int64_t next_line_ = 1;
};

// An empty line parses as one empty cell. A line of separators alone has several cells and is not
// blank.
bool IsBlank(const Row& row) {
    return row.Count == 1 && row.Cells[0].empty();
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A number as a link: "tel:+1-555-0100".
std::string_view WithoutTel(std::string_view number) {
    const std::string_view plain = Trimmed(number);
    // Without the prefix the number goes back as it was given, outer spaces included; with it,
    // what stands before the number is dropped, so " TEL:555-0100" gives "555-0100".
    return AsciiLowerCase(plain.substr(0, 4)) == "tel:" ? plain.substr(4) : number;
}

// ---- What the columns mean -----------------------------------------------------------------

enum class Role {
    Field,
    NamePart,  // `Group` 0 given, 1 middle, 2 family
    EMail,
    Phone,      // of `Kind`, or of the type in the row's column of the same `Group`
    PhoneType,  // the type of the phones of its `Group`
    Birthday,
    // This and the next two must stay together in this order: DraftRow finds a part's place by
    // subtracting BirthYear from the role.
    BirthYear,
    BirthMonth,
    BirthDay,
    Known,  // read with another column, as an e-mail's type
};

struct Meaning {
    Role Is = Role::Field;
    // Written with its namespace because the member has the same name as its type.
    giftkeeper::Field Field = giftkeeper::Field::Name;
    PhoneKind Kind = PhoneKind::Other;
    // Its sense depends on the role: which part of the name, or the number in an e-mail or phone
    // column. A phone with 0 takes its kind from Kind instead of from a type column.
    int Group = 0;
    int Rank = PlainRank;
};

struct Named {
    // Header cells are lowered before they are compared, so a capital letter here would never
    // match.
    std::string_view Name;  // in lower case
    Meaning Means;
};

constexpr Meaning Of(Field field) {
    return {Role::Field, field};
}
constexpr Meaning Part(int group) {
    return {Role::NamePart, Field::Name, PhoneKind::Other, group};
}
constexpr Meaning Mail(int group) {
    return {Role::EMail, Field::EMail, PhoneKind::Other, group};
}
constexpr Meaning Tel(PhoneKind kind, int rank = PlainRank) {
    return {Role::Phone, Field::HomePhone, kind, 0, rank};
}
constexpr Meaning Only(Role role) {
    return {role};
}

// One writer's header: its named columns, and whether it numbers its e-mails and phones as
// "E-mail 1 - Value" and "Phone 1 - Type" beside them.
struct Writer {
    std::vector<Named> Columns;
    bool Numbered = false;
};

// The order matters: HeaderOf keeps the earlier writer when two know equally many columns, so the
// list's own header must stay first. A header of just "name" and "birthday" fits both it and the
// older Google one, and is read as the list's own.
const std::array<Writer, 5>& Writers() {
    using K = PhoneKind;
    static const std::array<Writer, 5> writers = {
        // The list's own export, also as a spreadsheet saves it.
        Writer{{{"name", Of(Field::Name)},
                {"age", Of(Field::Age)},
                {"relation", Of(Field::Relation)},
                {"home phone", Of(Field::HomePhone)},
                {"work phone", Of(Field::WorkPhone)},
                {"e-mail", Of(Field::EMail)},
                {"comments", Of(Field::Comments)},
                {"shirt", Of(Field::Shirt)},
                {"pants waist", Of(Field::PantsWaist)},
                {"pants length", Of(Field::PantsLength)},
                {"shoes", Of(Field::Shoes)},
                {"hat", Of(Field::Hat)},
                {"ring", Of(Field::Ring)},
                {"coat", Of(Field::Coat)},
                {"birthday", Only(Role::Birthday)}}},
        // Google Contacts, the older header.
        Writer{{{"name", Of(Field::Name)},
                {"given name", Part(0)},
                {"additional name", Part(1)},
                {"family name", Part(2)},
                {"birthday", Only(Role::Birthday)},
                {"notes", Of(Field::Comments)}},
               true},
        // Google Contacts, the newer header.
        Writer{{{"first name", Part(0)},
                {"middle name", Part(1)},
                {"last name", Part(2)},
                {"birthday", Only(Role::Birthday)},
                {"notes", Of(Field::Comments)}},
               true},
        // Outlook.
        Writer{{{"first name", Part(0)},
                {"middle name", Part(1)},
                {"last name", Part(2)},
                {"e-mail address", Mail(1)},
                {"e-mail 2 address", Mail(2)},
                {"e-mail 3 address", Mail(3)},
                {"e-mail type", Only(Role::Known)},
                {"e-mail display name", Only(Role::Known)},
                {"e-mail 2 type", Only(Role::Known)},
                {"e-mail 2 display name", Only(Role::Known)},
                {"e-mail 3 type", Only(Role::Known)},
                {"e-mail 3 display name", Only(Role::Known)},
                {"home phone", Tel(K::Home)},
                {"home phone 2", Tel(K::Home)},
                {"business phone", Tel(K::Work)},
                {"business phone 2", Tel(K::Work)},
                {"company main phone", Tel(K::Work)},
                {"mobile phone", Tel(K::Mobile)},
                {"car phone", Tel(K::Mobile)},
                {"primary phone", Tel(K::Other, PreferredRank)},
                {"other phone", Tel(K::Other)},
                {"callback", Tel(K::Other)},
                {"radio phone", Tel(K::Other)},
                {"assistant's phone", Tel(K::Other)},
                {"isdn", Tel(K::Other)},
                {"tty/tdd phone", Tel(K::Other)},
                {"home fax", Tel(K::FaxOrPager)},
                {"business fax", Tel(K::FaxOrPager)},
                {"other fax", Tel(K::FaxOrPager)},
                {"pager", Tel(K::FaxOrPager)},
                {"telex", Tel(K::FaxOrPager)},
                {"birthday", Only(Role::Birthday)},
                {"notes", Of(Field::Comments)}}},
        // Thunderbird.
        Writer{{{"display name", Of(Field::Name)},
                {"first name", Part(0)},
                {"last name", Part(2)},
                {"primary email", Mail(1)},
                {"secondary email", Mail(2)},
                {"home phone", Tel(K::Home)},
                {"work phone", Tel(K::Work)},
                {"mobile number", Tel(K::Mobile)},
                {"fax number", Tel(K::FaxOrPager)},
                {"pager number", Tel(K::FaxOrPager)},
                {"birth year", Only(Role::BirthYear)},
                {"birth month", Only(Role::BirthMonth)},
                {"birth day", Only(Role::BirthDay)},
                {"notes", Of(Field::Comments)}}},
    };
    return writers;
}

// "e-mail 2 - value", "phone 1 - type", "phone 1 - label": a numbered column's meaning.
std::optional<Meaning> NumberedMeaning(std::string_view name) {
    const bool mail = name.starts_with("e-mail ");
    if (!mail && !name.starts_with("phone ")) {
        return std::nullopt;
    }
    // Drops "e-mail " (7 characters) or "phone " (6), leaving the number and what follows it.
    name.remove_prefix(mail ? 7 : 6);
    int group = 0;
    std::size_t digits = 0;
    // At most four digits are read, which keeps the group below 10000 and so limits the table of
    // phone types that DraftRow sizes by it. In "phone 12345 - value" a 5 is left before the dash,
    // and the name is not recognized.
    while (digits < name.size() && digits < 4 && name[digits] >= '0' && name[digits] <= '9') {
        group = group * 10 + (name[digits++] - '0');
    }
    if (digits == 0 || !name.substr(digits).starts_with(" - ")) {
        return std::nullopt;
    }
    const std::string_view what = name.substr(digits + 3);
    if (what == "value") {
        return mail ? Mail(group) : Meaning{Role::Phone, Field::HomePhone, PhoneKind::Other, group};
    }
    if (what == "type" || what == "label") {
        // An e-mail's type is known but not used, which keeps it from being noted as a column left
        // out.
        return mail ? Only(Role::Known) : Meaning{Role::PhoneType, Field::Name, {}, group};
    }
    return std::nullopt;
}

// The writer's own names are tried first; the numbered pattern is only for names not among them.
std::optional<Meaning> MeaningIn(const Writer& writer, std::string_view name) {
    for (const Named& column : writer.Columns) {
        if (column.Name == name) {
            return column.Means;
        }
    }
    return writer.Numbered ? NumberedMeaning(name) : std::nullopt;
}

// The header read by the writer whose columns it names most; the list's own on a tie.
struct Header {
    // One entry for each cell of the header row, in the same order; an empty one is a column that
    // is not read.
    std::vector<std::optional<Meaning>> Columns;
    int Known = 0;
};

// Each writer is tried on the whole row. "First Name,Last Name,E-mail Address" gives 2 known
// columns for the newer Google header and for Thunderbird but 3 for Outlook, so it is read as
// Outlook's.
Header HeaderOf(const Row& row) {
    Header best;
    for (const Writer& writer : Writers()) {
        Header header;
        for (std::size_t index = 0; index < row.Count; ++index) {
            header.Columns.push_back(MeaningIn(writer, AsciiLowerCase(Trimmed(row.Cells[index]))));
            header.Known += header.Columns.back().has_value();
        }
        if (header.Known > best.Known) {
            best = std::move(header);
        }
    }
    // When no writer knows a single column, best is still empty; this gives it an unread entry per
    // cell, so that it can be indexed like the row.
    best.Columns.resize(row.Count);
    return best;
}

// The separator of the header row: the one of `,` `;` and tab that gives it the most known
// columns, `,` on a tie.
char SeparatorOf(CsvRows& rows, Row& row) {
    char best = ',';
    // Below every possible count, so the comma is taken first even if it gives no known column;
    // the others must then do strictly better.
    int known = -1;
    for (const char separator : {',', ';', '\t'}) {
        // Every try overwrites the row, which ends up split by the last separator tried. The
        // caller has to read it again with the one returned.
        rows.Peek(row, separator);
        const int found = HeaderOf(row).Known;
        if (found > known) {
            best = separator;
            known = found;
        }
    }
    return best;
}

// The names come from the list of fields itself, so the message follows any change to it.
std::string NoneOfTheColumns() {
    std::string names;
    for (const Field field : AllFields) {
        names += (names.empty() ? "" : ", ") + ColumnName(field);
    }
    return "the header row names none of the list's columns (" + names +
           ") nor those of an address book's export (Google Contacts, Outlook, Thunderbird)";
}

// Notes on the header: the columns of no meaning here summed up in one, and a field's column
// given twice.
void NoteHeader(const Row& row, Header& header, PeopleSink& sink) {
    std::vector<std::string> unknown;
    // Only plain fields are held to one column. Several e-mail or phone columns are normal, since
    // each adds a value.
    std::vector<bool> taken(FieldCount, false);
    for (std::size_t index = 0; index < row.Count; ++index) {
        const std::string& name = row.Cells[index];
        auto& meaning = header.Columns[index];
        if (!meaning) {
            // A column without a name is not reported here; ReadCsv notes its filled cells row by
            // row.
            if (!Trimmed(name).empty()) {
                unknown.push_back("\"" + name + "\"");
            }
        } else if (meaning->Is == Role::Field) {
            if (taken[static_cast<int>(meaning->Field)]) {
                sink.Note(
                    {row.Line, {}, "column \"" + name + "\" comes twice; only the first is read"});
                // Clearing the meaning is what makes DraftRow skip the second column, so this must
                // run before any row is drafted.
                meaning.reset();
            } else {
                taken[static_cast<int>(meaning->Field)] = true;
            }
        }
    }
    if (unknown.size() == 1) {
        sink.Note({row.Line, "columns left out",
                   "column " + unknown[0] + " is no field of the list; left out"});
    } else if (!unknown.empty()) {
        std::string names;
        for (std::size_t index = 0; index < unknown.size(); ++index) {
            // Joins the names with commas and a final "and": three of them give "a", "b" and "c".
            names += (index == 0                    ? ""
                      : index + 1 == unknown.size() ? " and "
                                                    : ", ") +
                     unknown[index];
        }
        sink.Note({row.Line, "columns left out",
                   std::to_string(unknown.size()) +
                       " columns are no fields of the list; left out: " + names});
    }
}

// One row into the draft, by what its columns mean.
void DraftRow(const Row& row, const Header& header, PersonDraft& draft) {
    draft.Begin(row.Line, {});
    std::array<std::string_view, 3> nameParts{}, birthParts{};
    std::vector<std::string_view> phoneTypes;
    // The phone types are gathered in a pass of their own, because a type column may stand to the
    // right of the number it describes.
    for (std::size_t index = 0; index < row.Count && index < header.Columns.size(); ++index) {
        const auto& meaning = header.Columns[index];
        if (meaning && meaning->Is == Role::PhoneType) {
            // Grows the table to reach this group, for group 3 to four entries; groups without a
            // type column keep an empty type.
            phoneTypes.resize(std::max<std::size_t>(phoneTypes.size(), meaning->Group + 1));
            phoneTypes[meaning->Group] = row.Cells[index];
        }
    }
    for (std::size_t index = 0; index < row.Count; ++index) {
        const std::string_view cell = row.Cells[index];
        if (index >= header.Columns.size() || !header.Columns[index]) {
            continue;
        }
        const Meaning& meaning = *header.Columns[index];
        switch (meaning.Is) {
            case Role::Field:
                draft.SetField(meaning.Field, cell, row.Line);
                break;
            case Role::NamePart:
                // Kept by part and added after the loop, so the name is put together as given,
                // middle, family whatever the order of the columns.
                nameParts[meaning.Group] = cell;
                break;
            case Role::EMail:
            case Role::Phone: {
                // Several values of one column are joined with ":::".
                PhoneKind kind = meaning.Kind;
                int rank = meaning.Rank;
                // Only numbered phones look up a type in the row; the others keep the kind and
                // rank their column name gives.
                if (meaning.Is == Role::Phone && meaning.Group > 0) {
                    std::string_view type = meaning.Group < static_cast<int>(phoneTypes.size())
                                                ? Trimmed(phoneTypes[meaning.Group])
                                                : std::string_view();
                    // The star sets the rank and is then removed, so "* Mobile" is looked up as
                    // "Mobile" with PreferredRank.
                    if (type.starts_with('*')) {  // the primary one
                        rank = PreferredRank;
                        type = Trimmed(type.substr(1));
                    }
                    kind = PhoneKindOfLabel(type).value_or(PhoneKind::Other);
                }
                std::string_view rest = cell;
                // A joined cell such as "555-0100 ::: 555-0101" gives two values, "555-0100" and
                // "555-0101", both with the same kind and rank. Only then are the spaces around
                // each value dropped; a single value is passed on as it stands.
                const bool joined = rest.find(":::") != std::string_view::npos;
                for (;;) {
                    const std::size_t joint = rest.find(":::");
                    const std::string_view value =
                        joined ? Trimmed(rest.substr(0, joint)) : rest.substr(0, joint);
                    if (meaning.Is == Role::EMail) {
                        draft.AddEMail(value, PlainRank, row.Line);
                    } else {
                        draft.AddPhone(WithoutTel(value), kind, rank, row.Line);
                    }
                    if (joint == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(joint + 3);
                }
                break;
            }
            case Role::Birthday:
                // The cell goes along with what was read from it, so the draft has the text as
                // written too.
                draft.SetBirthday(ReadBirthday(cell), cell, row.Line);
                break;
            case Role::BirthYear:
            case Role::BirthMonth:
            case Role::BirthDay:
                // Gives 0 for the year, 1 for the month and 2 for the day.
                birthParts[static_cast<int>(meaning.Is) - static_cast<int>(Role::BirthYear)] = cell;
                break;
            // Phone types were used in the first pass, and Known columns have nothing to give.
            default:
                break;
        }
    }
    for (const std::string_view part : nameParts) {
        draft.AddNamePart(part);
    }
    // A row with all three cells empty, or a header without such columns, sets no birthday here.
    if (!birthParts[0].empty() || !birthParts[1].empty() || !birthParts[2].empty()) {
        // Puts the parts together in one text to go with the birthday, as "1990-5-12", or "-5-12"
        // when the year is empty.
        const std::string written = std::string(Trimmed(birthParts[0])) + "-" +
                                    std::string(Trimmed(birthParts[1])) + "-" +
                                    std::string(Trimmed(birthParts[2]));
        draft.SetBirthday(BirthdayOfParts(birthParts[0], birthParts[1], birthParts[2]), written,
                          row.Line);
    }
}

}  // namespace

void ReadCsv(TextInput& input, PeopleSink& sink, ReadingDay today) {
    CsvRows rows(input);
    Row header;
    for (;;) {
        // Peeked, since the separator is not known yet and the row may have to be split again. An
        // empty line looks the same under any separator, so a comma will do here.
        if (!rows.Peek(header, ',')) {
            throw ImportError(1, "the file is empty");
        }
        if (!IsBlank(header)) {
            break;
        }
        // Takes the blank line that was only peeked at; without this the loop would see it again
        // forever.
        rows.Next(header, ',');
    }
    // A spreadsheet may name its separator in a line of its own before the header: "sep=;".
    char separator = 0;
    if (header.Count == 1 && header.Cells[0].size() == 5 &&
        AsciiLowerCase(header.Cells[0]).starts_with("sep=")) {
        separator = header.Cells[0][4];
        rows.Next(header, ',');
    } else if (header.Count == 2 && header.Cells[1].empty() && header.Cells[0] == "sep=") {
        separator = ',';
        rows.Next(header, ',');
    }
    if (separator == 0) {
        separator = SeparatorOf(rows, header);
    }
    // Reads the header for good, now split by the right separator. This fails only when nothing
    // follows a "sep=" line; the row then still holds that line, and its number goes into the
    // error.
    if (!rows.Next(header, separator)) {
        throw ImportError(header.Line, "the file has no header row");
    }
    Header columns = HeaderOf(header);
    if (columns.Known == 0) {
        throw ImportError(header.Line, NoneOfTheColumns());
    }
    NoteHeader(header, columns, sink);

    // The draft, the notes and the row serve all rows in turn; DraftRow begins the draft afresh
    // for each.
    PersonDraft draft;
    std::vector<ImportNote> notes;
    for (Row row; rows.Next(row, separator);) {
        if (IsBlank(row)) {
            continue;
        }
        // Extra empty cells are accepted, as from separators at the end of a line. An extra cell
        // with anything in it, even a space, stops the import; the people of earlier rows have
        // already gone to the sink by then.
        for (std::size_t index = columns.Columns.size(); index < row.Count; ++index) {
            if (!row.Cells[index].empty()) {
                throw ImportError(row.Line, "this row has " + std::to_string(row.Count) +
                                                " cells, more than the header's " +
                                                std::to_string(columns.Columns.size()));
            }
        }
        DraftRow(row, columns, draft);
        for (std::size_t index = 0; index < row.Count && index < header.Count; ++index) {
            // Tells a column without a name from a named one that is not read: the latter was
            // reported once with the header and gets no note per row.
            if (!columns.Columns[index] && Trimmed(header.Cells[index]).empty() &&
                !Trimmed(row.Cells[index]).empty()) {
                draft.Note(row.Line, "cell of a column without a name left out",
                           "cell \"" + row.Cells[index] + "\" left out: its column has no name");
            }
        }
        // Emptied for each person, or the notes of the row before would be sent again.
        notes.clear();
        const PersonRecord person = draft.Finish(today, notes);
        // The person goes to the sink before the notes that Finish gave for it.
        sink.Person(person, row.Line);
        for (ImportNote& note : notes) {
            sink.Note(std::move(note));
        }
    }
}

}  // namespace giftkeeper
