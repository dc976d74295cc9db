// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/list_transfers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "app/exchange_command.h"
#include "exchange/html_page.h"
#include "exchange/list_people.h"
#include "exchange/stored_value.h"
#include "list/file_calls.h"

namespace giftkeeper {
namespace {

// Well-formed UTF-8, as the readers and the system's messages give it, in the window's text.
Text FromUtf8(const std::string& text) {
    Text converted;
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        // The first byte tells how many bytes the character has and gives the top bits of its code
        // point; each later byte adds six more. E2 82 AC has three: 0x02, then 0x82, then 0x20AC.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
        // The second test keeps a character cut off at the end of the text from being read past
        // it.
        for (int next = 1; next < length && index + next < text.size(); ++next) {
            point = (point << 6) | (static_cast<unsigned char>(text[index + next]) & 0x3F);
        }
        // A code point above 0xFFFF does not fit one UTF-16 unit and becomes a surrogate pair:
        // 0x1F381 less 0x10000 is 0xF381, whose top bits give 0xD83C and whose low ten give
        // 0xDF81.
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
    if (InvalidUtf8At(text) == std::string::npos) {
        return FromUtf8(text);
    }
    // One bad byte changes how the whole name is shown: every byte from 0x80 up becomes a mark of
    // its own, so even a well-formed two-byte letter in it turns into two marks.
    Text shown;
    for (const char byte : text) {
        shown += static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
    }
    return shown;
}

std::string WorkingFolder() {
    // Given no buffer, getcwd allocates one of the length needed, which has to be freed with free.
    // It fails when the folder has been removed, for example, and "." then stands in.
    std::unique_ptr<char, void (*)(void*)> folder(getcwd(nullptr, 0), std::free);
    return folder ? std::string(folder.get()) : std::string(".");
}

std::string CountOfPeople(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " people");
}

bool IsBlank(const PersonRecord& person) {
    return person == PersonRecord();
}

}  // namespace

// Makes a bare file name of a person's or list's name. Leading dots go because they would hide the
// file: " ../Ann" becomes " ..-Ann" and then "-Ann". A name of nothing but dots and spaces comes
// back empty, so callers need a name to fall back on.
Text FileNameOf(const Text& name) {
    Text file;
    for (char16_t character : name) {
        // A slash would make a path of it, a control character an unreadable name.
        file += character == u'/' || character < 0x20 || character == 0x7F ? u'-' : character;
    }
    while (!file.empty() && (file.front() == u'.' || file.front() == u' ')) {
        file.erase(file.begin());
    }
    while (!file.empty() && file.back() == u' ') {
        file.pop_back();
    }
    return file;
}

// Brings the file up to what is typed on screen, so that whatever reads or measures the list next
// takes it in.
void ListTransfers::SaveRecordOnScreen() {
    browser_.TakeRecordOnScreen();
    // A list with no record shows a blank one, which reads blank unwritten: writing it would
    // only put an empty person ahead of those who come in.
    if (browser_.FileNum.Length() == 0 && IsBlank(browser_.Person)) {
        return;
    }
    browser_.FileNum.WriteRecord(browser_.CurrentRecord, browser_.Person);
}

// For use once the file's length has changed. After an undo the current number can lie past the
// end: at record 12, with 7 left, it becomes 7.
void ListTransfers::ShowNewCount() {
    browser_.RecordCount = browser_.FileNum.CountRecords();
    browser_.CurrentRecord = std::min(browser_.CurrentRecord, browser_.RecordCount);
    browser_.ShowCurrentRecord();
}

void ListTransfers::Print(PrintKind kind) {
    SaveRecordOnScreen();
    // The page is built whole in memory, and the window gets it only once End has closed it.
    HtmlPageWriter writer;
    std::string page;
    writer.Begin(page);
    ForEachPerson(browser_.FileNum, browser_.RecordCount,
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
    // An empty result needs no message here, as ReadFiles has already told the user why.
    if (const std::optional<PeopleToImport> read = ReadFiles(files)) {
        Import(*read);
    }
}

// All or nothing: people are gathered from the files in the order given, and the first file that
// fails drops those already read. The list itself is not touched, so the messages can say that
// nothing was imported.
std::optional<PeopleToImport> ListTransfers::ReadFiles(const std::vector<std::string>& files) {
    WindowOperations& window = browser_.Window();
    PeopleToImport read;
    for (const std::string& file : files) {
        try {
            ImportedPeople imported = ReadPeople(ReadInput(file));
            for (const ImportNote& note : imported.Notes) {
                read.Notes.push_back(file + ":" + std::to_string(note.Line) + ": " + note.Text);
            }
            read.People.insert(read.People.end(), imported.People.begin(), imported.People.end());
        } catch (const ImportError& error) {
            window.MessageBox(FromLocal(file) + u":" + FromUtf8(std::to_string(error.Line())) +
                                  u": " + FromUtf8(error.what()) + u"\r\n\r\nNothing was imported.",
                              MB_ICONEXCLAMATION);
            return std::nullopt;
        } catch (const FileError& error) {
            window.MessageBox(FromLocal(error.what()) + u"\r\n\r\nNothing was imported.",
                              MB_ICONEXCLAMATION);
            return std::nullopt;
        }
    }
    if (read.People.empty()) {
        window.MessageBox(u"There is nobody to import in " +
                              FromLocal(files.size() == 1 ? files.front() : "these files") + u".",
                          MB_ICONINFORMATION);
        return std::nullopt;
    }
    return read;
}

void ListTransfers::Import(const PeopleToImport& read) {
    WindowOperations& window = browser_.Window();
    const std::int64_t length = browser_.FileNum.Length();
    // The third value is the number the first new person would get. A part of a record at the end
    // counts as a whole one: an empty list gives 1, and one of two and a half records gives 4. The
    // sum is done in 64 bits and capped to fit the 32-bit number.
    ImportPreview preview{
        WorkingFolder(),
        browser_.FileNum.Name(),
        static_cast<std::int32_t>(std::min<std::int64_t>(
            (length + PersonRecord::StoredSize - 1) / PersonRecord::StoredSize + 1, INT32_MAX)),
        {},
        std::move(read.Notes)};
    preview.Names.reserve(read.People.size());
    for (const PersonRecord& person : read.People) {
        preview.Names.push_back(person.DisplayText(Field::Name));
    }
    // Nothing is written before the user agrees, not even the record on screen.
    if (!window.ConfirmImport(preview)) {
        return;
    }

    SaveRecordOnScreen();
    LastImport done;
    // Measured after the save, which can itself lengthen an empty list; an undo back to an earlier
    // length would take the typed person off too.
    done.LengthBefore = browser_.FileNum.Length();
    done.First = AppendPeopleTo(browser_.FileNum, read.People);
    done.LengthAfter = browser_.FileNum.Length();
    const struct stat status = StatusOf(browser_.FileNum.Number(), browser_.FileNum.Name());
    // Device and inode identify the file itself, so another file put under the same name is not
    // taken for this one.
    done.Device = status.st_dev;
    done.Inode = status.st_ino;
    done.Added.reserve(read.People.size());
    for (const PersonRecord& person : read.People) {
        done.Added.push_back(person.ToStored());
    }
    // Set only once the people are in and all is noted, so a failure on the way leaves the earlier
    // import's notes in place. Only one import is remembered.
    last_ = std::move(done);
    ShowNewCount();
}

// Needs last_ to be set. The quick tests of file and length come before the reading of records.
// Only the added people are compared: an edit to someone who was there before does not stop an
// undo, which just cuts the list back to its old length.
bool ListTransfers::IsAsTheLastImportLeftIt() const {
    const ListFile& list = browser_.FileNum;
    const struct stat status = StatusOf(list.Number(), list.Name());
    if (status.st_dev != last_->Device || status.st_ino != last_->Inode ||
        list.Length() != last_->LengthAfter) {
        return false;
    }
    for (std::size_t index = 0; index < last_->Added.size(); ++index) {
        // With First at 8 and three people added, this gives 8, 9 and 10.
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
        window.MessageBox(u"There is no import to undo.", MB_ICONINFORMATION);
        return;
    }
    const std::string people = CountOfPeople(last_->Added.size());
    if (window.MessageBox(
            u"Undo the last import, and take the " + FromUtf8(people) + u" it added off the list?",
            MB_YESNO + MB_ICONQUESTION) != IDYES) {
        return;
    }
    // Saved before the comparison, so that an edit to an imported person still only on screen
    // counts as a change and is not lost with the undo.
    SaveRecordOnScreen();
    if (!IsAsTheLastImportLeftIt()) {
        // The list will not match again by design, so the import is forgotten, and another try
        // says that there is none to undo.
        last_.reset();
        window.MessageBox(u"The list has changed since the last import, so it cannot be undone.",
                          MB_ICONEXCLAMATION);
        return;
    }
    browser_.FileNum.CutBack(last_->LengthBefore);
    last_.reset();
    ShowNewCount();
}

void ListTransfers::ExportList() {
    SaveRecordOnScreen();
    Text name = FileNameOf(FromLocal(browser_.FileNum.Name()));
    // Only the last ending goes: "gifts.old.dat" is suggested as "gifts.old".
    if (const std::size_t dot = name.rfind(u'.'); dot != Text::npos && dot > 0) {
        name.erase(dot);
    }
    Export(u"Export the list", name.empty() ? Text(u"Glimmerday List") : name, std::nullopt);
}

void ListTransfers::ExportPerson() {
    SaveRecordOnScreen();
    const PersonRecord person = browser_.Person;
    if (IsEmptyPerson(person)) {
        browser_.Window().MessageBox(u"This entry is empty: there is nobody to export.",
                                     MB_ICONINFORMATION);
        return;
    }
    const Text name = FileNameOf(person.DisplayText(Field::Name));
    Export(u"Export this person", name.empty() ? Text(u"Person") : name, person);
}

// Without onePerson the whole list is exported. The order of formats is the order in which the
// window is offered them: CSV first for a list, the card first for one person, and the page last
// for both.
void ListTransfers::Export(const Text& title, const Text& suggestedName,
                           const std::optional<PersonRecord>& onePerson) {
    std::vector<ExportFormat> formats = {ExportFormat::Csv, ExportFormat::VCard};
    if (!onePerson) {
        formats.push_back(ExportFormat::Html);
    } else {
        // A card first: what a phone takes.
        std::swap(formats[0], formats[1]);
        formats.push_back(ExportFormat::Html);
    }
    const std::optional<ExportDestination> destination =
        browser_.Window().ChooseExportFile(title, suggestedName, formats);
    if (!destination) {
        return;
    }
    const ListFile& list = browser_.FileNum;
    const std::int32_t count = browser_.RecordCount;
    // The exporter is handed a function that passes people to its visitor, so it works the same
    // way for one person as for the whole list.
    ExportPeopleTo(destination->Format, destination->Path, list, [&](const auto& visit) {
        if (onePerson) {
            visit(*onePerson);
        } else {
            ForEachPerson(list, count, visit);
        }
    });
}

}  // namespace giftkeeper
