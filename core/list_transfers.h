// SPDX-License-Identifier: GPL-3.0-or-later
// The list in and out from the window: printing the printable page, importing people from CSV
// and vCard files, exporting the list or the person on screen, and taking back the last import.
// Each saves the entry on screen first, as a save point does, and runs the same export and
// import as the command line (exchange_command.h), on the list the window has open and locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/list_browser.h"

namespace giftkeeper {

// What the preview of an import showed: the files, and what their import would do.
struct PeopleToImport {
    std::vector<std::string> Files;
    ImportPreview Preview;
};

class ListTransfers {
  public:
    explicit ListTransfers(ListBrowser& browser) : browser_(browser) {}

    // Print… and Print preview…: every person of the list, as the printable page has them.
    void Print(PrintKind kind);

    // Import…: the files chosen in the file dialog, then ImportFiles.
    void ImportChosenFiles();
    // The people of `files`, shown in the preview and, once the user chooses to, appended to
    // the list: ReadFiles, then Import.
    void ImportFiles(const std::vector<std::string>& files);
    // What importing `files` would add, read as a dry run; nothing after a box, when one cannot
    // be read or imported, or there is nobody in them.
    std::optional<PeopleToImport> ReadFiles(const std::vector<std::string>& files);
    // Shows the preview of `read` and, once the user chooses to import, saves the record on
    // screen and imports the files into the list. A failing file operation is thrown, the list
    // as it was before it; a file that no longer reads is said in a box.
    void Import(const PeopleToImport& read);

    // Whether there is an import of this run to take back.
    bool HasImportToUndo() const { return last_.has_value(); }
    // Undo the last import: after a Yes, cuts the list back to its length before the last
    // import, as long as nothing has changed the list since.
    void UndoLastImport();

    // Export…: the whole list; Export this person…: the person on screen.
    void ExportList();
    void ExportPerson();

  private:
    // What the last import added, to tell whether the list is still as it left it.
    struct LastImport {
        std::int64_t LengthBefore = 0;
        std::int64_t LengthAfter = 0;
        std::string Identity;  // the list's file, which a Delete replaces
        std::int64_t First = 0;
        std::vector<PersonRecord::StoredForm> Added;
    };

    // The record on screen to the list, unless it is the blank record of a list with none.
    void SaveRecordOnScreen();
    bool IsAsTheLastImportLeftIt() const;
    void Export(const Text& title, const Text& suggestedName, bool onePerson);

    ListBrowser& browser_;
    std::optional<LastImport> last_;
};

// Whether `file` is one that --import reads: readable, and CSV or vCard by its content.
bool IsImportableFile(const std::string& file);

// A file name made of `name`: what a file system takes, never a path.
Text FileNameOf(const Text& name);

}  // namespace giftkeeper
