// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list_transfers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/exchange_command.h"
#include "exchange/html_page.h"
#include "exchange/stored_value.h"
#include "list/file_error.h"

namespace giftkeeper {
namespace {

// Well-formed UTF-8, as the readers and the system's messages give it, in the window's text.
Text FromUtf8(const std::string& text) {
    Text converted;
    // Each pass decodes one character. The lead byte gives the length of the sequence, and each
    // byte after it adds six bits: C3 A9 has length 2, starts as 3, and becomes (3 << 6) | 0x29 =
    // 0xE9, é. Nothing here checks the bytes, so callers must pass valid UTF-8.
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        // The second condition keeps a sequence cut short at the end of the text from being read
        // past it; the outer loop then ends because index has passed the size.
        for (int next = 1; next < length && index + next < text.size(); ++next) {
            point = (point << 6) | (static_cast<unsigned char>(text[index + next]) & 0x3F);
        }
        // UTF-16 holds a point above 0xFFFF as two units. For U+1F600 the remainder is 0xF600: its
        // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            converted += static_cast<char16_t>(0xD800 + (point >> 10));
            converted += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            converted += static_cast<char16_t>(point);
        }
        index += static_cast<std::size_t>(length);
    }
    return converted;
}

// A file's name as the user reads it: bytes that are not UTF-8 shown as U+FFFD.
Text FromLocal(const std::string& text) {
    // The choice is made for the whole text: a single invalid byte sends it to the loop below,
    // where every byte from 0x80 up becomes its own U+FFFD, even those of well-formed characters.
    if (InvalidUtf8At(text) == std::string::npos) {
        return FromUtf8(text);
    }
    Text shown;
    for (const char byte : text) {
        shown += static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
    }
    return shown;
}

std::string WorkingFolder() {
    // Given no buffer, getcwd allocates one of the size it needs with malloc, hence std::free as
    // the deleter. On failure it gives null, and the folder is shown as ".".
    std::unique_ptr<char, void (*)(void*)> folder(getcwd(nullptr, 0), std::free);
    return folder ? std::string(folder.get()) : std::string(".");
}

std::string CountOfPeople(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " people");
}

Text NothingImported(const Text& why) {
    return why + u"\r\n\r\nNothing was imported.";
}

}  // namespace

bool IsImportableFile(const std::string& file) {
    // Read through as an import reads it, a piece at a time, keeping nothing.
    class Discarding : public PeopleSink {
      public:
        void Person(const PersonRecord&, std::int64_t) override {}
        void Note(ImportNote) override {}
    };
    try {
        InputSource input(file);
        Discarding sink;
        ReadPeople(input, sink, LocalToday());
        // Getting here means only that nothing was thrown; how many people were read is not looked
        // at.
        return true;
    } catch (const std::exception&) {
        // A file that cannot be opened and one that cannot be parsed give the same answer, and the
        // reason is dropped.
        return false;
    }
}

Text FileNameOf(const Text& name) {
    Text file;
    for (char16_t character : name) {
        // A slash would make a path of it, a control character an unreadable name.
        file += character == u'/' || character < 0x20 || character == 0x7F ? u'-' : character;
    }
    // Leading dots go because they would hide the file or leave a name such as "..". Slashes are
    // already replaced by now, so " ../Ann " becomes " ..-Ann " and ends as "-Ann". A name of dots
    // and spaces alone comes out empty, so callers need a fallback.
    while (!file.empty() && (file.front() == u'.' || file.front() == u' ')) {
        file.erase(file.begin());
    }
    while (!file.empty() && file.back() == u' ') {
        file.pop_back();
    }
    return file;
}

void ListTransfers::SaveRecordOnScreen() {
    // Comes before the blank check, so that the check judges the record as it now stands on
    // screen.
    browser_.TakeRecordOnScreen();
    // A list with no record shows a blank one, which reads blank unwritten: writing it would
    // only put an empty person ahead of those who come in.
    if (browser_.List().Length() == 0 && browser_.RecordOnScreen().IsBlank()) {
        return;
    }
    browser_.SavecurrentRecord();
}

void ListTransfers::Print(PrintKind kind) {
    // The page is built from the list, so the entry on screen has to be in it before the people
    // are counted and read.
    SaveRecordOnScreen();
    HtmlPageWriter writer;
    std::string page;
    writer.Begin(page);
    browser_.List().ForEachPerson(browser_.RecordCount(),
                                  [&](const PersonRecord& person) { writer.Write(person, page); });
    writer.End(page);
    browser_.Window().PrintPage(page, kind);
}

void ListTransfers::ImportChosenFiles() {
    const std::vector<std::string> files = browser_.Window().ChooseImportFiles();
    if (!files.empty()) {
        ImportFiles(files);
    }
}

void ListTransfers::ImportFiles(const std::vector<std::string>& files) {
    // No value means ReadFiles has already told the user why, so there is nothing more to say
    // here.
    if (const std::optional<PeopleToImport> read = ReadFiles(files)) {
        Import(*read);
    }
}

std::optional<PeopleToImport> ListTransfers::ReadFiles(const std::vector<std::string>& files) {
    WindowOperations& window = browser_.Window();
    PeopleToImport read;
    read.Preview.ListFolder = WorkingFolder();
    read.Preview.ListName = browser_.List().Name();
    // Where the first person goes once the entry on screen is saved: after it, when that save
    // lengthens the list.
    std::int64_t next = browser_.List().NextAppendedNumber();
    browser_.TakeRecordOnScreen();
    // The same condition under which SaveRecordOnScreen writes nothing. The two must stay alike,
    // or the preview shows a wrong first number.
    const bool savedBlankLeftOut =
        browser_.List().Length() == 0 && browser_.RecordOnScreen().IsBlank();
    if (!savedBlankLeftOut) {
        // With next at 6, an entry on screen at record 6 will take that number when saved, so the
        // first person gets 7; at record 3 the save lengthens nothing and 6 stands. The sum is
        // done in 64 bits so that it cannot overflow.
        next = std::max<std::int64_t>(next, std::int64_t(browser_.CurrentRecord()) + 1);
    }
    read.Preview.FirstRecord = static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX));
    for (const std::string& file : files) {
        ImportRequest request;
        request.Input = file;
        // Nothing is written to the list during the preview; Import reads the files again to add
        // the people.
        request.DryRun = true;
        request.EachPerson = [&read](std::int64_t, const PersonRecord& person) {
            read.Preview.Names.push_back(person.DisplayText(Field::Name));
        };
        const ImportReport report = ImportPeople(browser_.List(), request);
        switch (report.Outcome) {
            case ImportOutcome::Unreadable:
                window.MessageBox(NothingImported(FromLocal(report.Source) + u":" +
                                                  FromUtf8(std::to_string(report.ProblemLine)) +
                                                  u": " + FromLocal(report.Problem)),
                                  BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
                // One bad file drops what was gathered from the files before it, so the preview
                // covers all the chosen files or does not appear.
                return std::nullopt;
            case ImportOutcome::Failed:
            case ImportOutcome::ListInUse:
                window.MessageBox(NothingImported(FromLocal(report.Problem)),
                                  BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
                return std::nullopt;
            case ImportOutcome::Added:
            case ImportOutcome::NobodyToAdd:
                break;
        }
        for (const ImportNote& note : report.Notes) {
            // Line 0: a note summed up over many lines, which names them itself.
            read.Preview.Notes.push_back(report.Source +
                                         (note.Line > 0 ? ":" + std::to_string(note.Line) : "") +
                                         ": " + note.Text);
        }
        // Files with nobody in them are left out of what Import reads, though their notes still
        // reach the preview.
        if (report.Outcome == ImportOutcome::Added) {
            read.Files.push_back(file);
        }
    }
    if (read.Files.empty()) {
        window.MessageBox(u"There is nobody to import in " +
                              FromLocal(files.size() == 1 ? files.front() : "these files") + u".",
                          BoxStyle{BoxButtons::Ok, BoxIcon::Information});
        return std::nullopt;
    }
    return read;
}

void ListTransfers::Import(const PeopleToImport& read) {
    WindowOperations& window = browser_.Window();
    if (!window.ConfirmImport(read.Preview)) {
        return;
    }
    // Has to come before the length is taken: the saved entry then counts as part of the list
    // before the import, and an undo keeps it.
    SaveRecordOnScreen();
    ListFile& list = browser_.List();
    LastImport done;
    done.LengthBefore = list.Length();
    done.First = list.NextAppendedNumber();
    // Each file in one write and one sync, as the command line imports it.
    bool added = false;
    for (const std::string& file : read.Files) {
        ImportRequest request;
        request.Input = file;
        // Keeps the stored form of each person, in order across all files, for
        // IsAsTheLastImportLeftIt to compare with the records later.
        request.EachPerson = [&done](std::int64_t, const PersonRecord& person) {
            done.Added.push_back(person.ToStored());
        };
        const ImportReport report = ImportPeople(list, request);
        if (report.Outcome == ImportOutcome::Failed) {
            // A failing file operation ends the program, as any does; the list is as that
            // operation found it.
            throw std::runtime_error(report.Problem);
        }
        if (report.Outcome == ImportOutcome::Added) {
            added = true;
        } else if (report.Outcome == ImportOutcome::Unreadable) {
            window.MessageBox(
                NothingImported(FromLocal(report.Source) + u": " + FromLocal(report.Problem)) +
                    u"\r\nIt changed since it was read.",
                BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
        }
    }
    // An import that added nobody leaves the previous one in place to be undone.
    if (added) {
        done.LengthAfter = list.Length();
        done.Identity = list.Identity();
        last_ = std::move(done);
    }
    browser_.CountAppended();
}

bool ListTransfers::IsAsTheLastImportLeftIt() const {
    const ListFile& list = browser_.List();
    // Callers must make sure last_ holds a value. These two comparisons are cheap and settle most
    // changes before any record is read.
    if (list.Identity() != last_->Identity || list.Length() != last_->LengthAfter) {
        return false;
    }
    // Finds edits that leave the length alone. The people lie one after another from First: with
    // First 7 and three added, records 7, 8 and 9 are compared. Earlier records are not, since
    // cutting back keeps them.
    for (std::size_t index = 0; index < last_->Added.size(); ++index) {
        const auto number = static_cast<std::int32_t>(last_->First + std::int64_t(index));
        if (list.ReadRecord(number).ToStored() != last_->Added[index]) {
            return false;
        }
    }
    return true;
}

void ListTransfers::UndoLastImport() {
    WindowOperations& window = browser_.Window();
    if (!last_) {
        window.MessageBox(u"There is no import to undo.",
                          BoxStyle{BoxButtons::Ok, BoxIcon::Information});
        return;
    }
    const std::string people = CountOfPeople(last_->Added.size());
    // Any answer but Yes leaves last_ as it is, so the undo can still be asked for later.
    if (window.MessageBox(
            u"Undo the last import, and take the " + FromUtf8(people) + u" it added off the list?",
            BoxStyle{BoxButtons::YesNo, BoxIcon::Question}) != BoxAnswer::Yes) {
        return;
    }
    // Saved before the check, so that an unsaved change to an imported person, or a new entry
    // after them, counts as a change to the list and stops the undo instead of being cut off with
    // it.
    SaveRecordOnScreen();
    if (!IsAsTheLastImportLeftIt()) {
        last_.reset();
        window.MessageBox(u"The list has changed since the last import, so it cannot be undone.",
                          BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
        return;
    }
    // Drops every record past the old length, which the check has just shown to be the imported
    // people and nobody else. Clearing last_ then makes a second undo impossible, and the browser
    // counts again because its records have gone.
    browser_.List().CutBack(last_->LengthBefore);
    last_.reset();
    browser_.Recount();
}

void ListTransfers::ExportList() {
    SaveRecordOnScreen();
    Text name = FileNameOf(FromLocal(browser_.List().Name()));
    // Only the last extension goes, as the export adds a form of its own: "gifts.old.lst" suggests
    // "gifts.old".
    if (const std::size_t dot = name.rfind(u'.'); dot != Text::npos && dot > 0) {
        name.erase(dot);
    }
    Export(u"Export the list", name.empty() ? Text(u"Glimmerday List") : name, false);
}

void ListTransfers::ExportPerson() {
    SaveRecordOnScreen();
    // Relies on the save above having taken the record from the screen.
    if (browser_.RecordOnScreen().IsBlank()) {
        browser_.Window().MessageBox(u"This entry is empty: there is nobody to export.",
                                     BoxStyle{BoxButtons::Ok, BoxIcon::Information});
        return;
    }
    const Text name = FileNameOf(browser_.RecordOnScreen().DisplayText(Field::Name));
    Export(u"Export this person", name.empty() ? Text(u"Person") : name, true);
}

void ListTransfers::Export(const Text& title, const Text& suggestedName, bool onePerson) {
    // A person's card first, for a phone; the list's table first, for a spreadsheet.
    const std::vector<ExportFormat> formats =
        onePerson ? std::vector{ExportFormat::VCard, ExportFormat::Csv, ExportFormat::Html}
                  : std::vector{ExportFormat::Csv, ExportFormat::VCard, ExportFormat::Html};
    const std::optional<ExportDestination> destination =
        browser_.Window().ChooseExportFile(title, suggestedName, formats);
    if (!destination) {
        return;
    }
    const ExportRequest request{destination->Format, destination->Path};
    // The namespace is spelled out because, inside this class, the bare names would find the
    // member functions. The list export reads only what the list holds, which is why both callers
    // save the entry on screen first.
    const ExportReport report =
        onePerson ? giftkeeper::ExportPerson(browser_.List(), browser_.RecordOnScreen(), request)
                  : giftkeeper::ExportList(browser_.List(), request);
    if (!report.Succeeded) {
        // Nothing of the list is at stake: the window says so and goes on.
        browser_.Window().MessageBox(FromLocal(report.Problem) + u"\r\n\r\nNothing was exported.",
                                     BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
    }
}

}  // namespace giftkeeper
