// SPDX-License-Identifier: GPL-3.0-or-later
// The list in and out from the window: printing the printable page, importing people from CSV
// and vCard files, exporting the list or the person on screen, and taking back the last import.
// Each saves the entry on screen first, as a save point does, and goes through the same export
// and import code as the command line, on the list the window has open and locked.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window/list_browser.h"

namespace giftkeeper {

// The people that files bring, and what the user should know of them (UTF-8).
struct PeopleToImport {
    std::vector<PersonRecord> People;
    std::vector<std::string> Notes;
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
    // The people of `files`; nothing after a box, when one cannot be read or imported or there
    // is nobody in them.
    std::optional<PeopleToImport> ReadFiles(const std::vector<std::string>& files);
    // Shows the preview of `read` and, once the user chooses to import, saves the record on
    // screen and appends the people to the list. A failing write is thrown, the list as it was
    // before that write.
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
        dev_t Device = 0;
        ino_t Inode = 0;
        std::int32_t First = 0;
        std::vector<PersonRecord::StoredForm> Added;
    };

    // The record on screen to the list, unless it is the blank record of a list with none.
    void SaveRecordOnScreen();
    // The list's counts and caption after its length changed, the record on screen kept.
    void ShowNewCount();
    bool IsAsTheLastImportLeftIt() const;
    void Export(const Text& title, const Text& suggestedName,
                const std::optional<PersonRecord>& onePerson);

    ListBrowser& browser_;
    std::optional<LastImport> last_;
};

// A file name made of `name`: what a file system takes, never a path.
Text FileNameOf(const Text& name);

}  // namespace giftkeeper
