// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's logic needs of the window: the fourteen field texts, the caption, the
// countdown text, the focus, the modal message and input boxes, the beep, the timer, the end
// of the program, bringing forward the window that has the list open, and the dialogs of
// printing, importing and exporting. The real window provides it on its controls; tests provide
// a scripted fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"
#include "list/person_record.h"

namespace giftkeeper {

// A message box's buttons and its icon.
enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Question, Exclamation, Information };
struct BoxStyle {
    BoxButtons Buttons = BoxButtons::Ok;
    BoxIcon Icon = BoxIcon::None;
    friend bool operator==(const BoxStyle&, const BoxStyle&) = default;
};

// The button that answered a message box.
enum class BoxAnswer { Ok, Yes, No };

// The title of a message box that is given none of its own.
inline constexpr std::u16string_view ApplicationTitle = u"glimmerday";

// What an import is about to do, for the user to look over before anything is written.
struct ImportPreview {
    std::string ListFolder;          // the folder the list is in
    std::string ListName;            // the list's name there
    std::int32_t FirstRecord = 0;    // the record number the first person gets
    std::vector<Text> Names;         // one per person to add, in order
    std::vector<std::string> Notes;  // UTF-8: values stored other than given, things left out
};

// Where an export goes and in which form.
struct ExportDestination {
    std::string Path;
    ExportFormat Format;
};

// How the printable page is printed: through the print dialog, or looked at first.
enum class PrintKind { Dialog, Preview };

class WindowOperations {
  public:
    virtual ~WindowOperations() = default;

    // The text of the field's text box, never longer than the field's width.
    virtual Text FieldText(Field field) const = 0;
    virtual void SetFieldText(Field field, const Text& text) = 0;

    virtual void SetCaption(const Text& caption) = 0;
    virtual void SetCountdownText(const Text& text) = 0;

    // Puts the keyboard focus in txtName.
    virtual void FocusName() = 0;

    // Shows a modal message box and gives the button pressed: Yes or No for a Yes/No box.
    BoxAnswer MessageBox(const Text& text, BoxStyle style,
                         const std::optional<Text>& title = std::nullopt) {
        return ShowMessageBox(text, style, title.value_or(Text(ApplicationTitle)));
    }

    // Shows a modal input box; gives the text typed, or the empty text on Cancel.
    virtual Text InputBox(const Text& prompt, const Text& title) = 0;

    // The standard warning sound; returns at once.
    virtual void Beep() = 0;

    // Timer1: while on, one tick about every 1000 milliseconds.
    virtual void SetTimerEnabled(bool enabled) = 0;

    // Ends the program at once: no further event runs.
    virtual void EndProgram() = 0;

    // One list, one window. `listKey` names the list's file, however it is reached. From now on
    // a later start on that list may ask this window to come forward; a later call (after a
    // Delete, which replaces the file) moves the key, and the one before is no longer answered.
    virtual void AnswerLaterStarts(const std::string& listKey) = 0;
    // Asks the program that has the list `listKey` open to bring its window forward: true once
    // it has, false where it cannot be asked.
    virtual bool BringForwardOtherWindow(const std::string& listKey) = 0;

    // The files an import is to read, chosen in a file dialog for CSV and vCard files; empty
    // on Cancel.
    virtual std::vector<std::string> ChooseImportFiles() = 0;
    // Shows what an import will add; true once the user chooses to import, false on Cancel.
    virtual bool ConfirmImport(const ImportPreview& preview) = 0;
    // A save dialog offering `formats`, the first chosen, opening on `suggestedName`; nothing
    // on Cancel. A file the user chose to replace has been confirmed.
    virtual std::optional<ExportDestination> ChooseExportFile(
        const Text& title, const Text& suggestedName, const std::vector<ExportFormat>& formats) = 0;
    // The printable page `html` (UTF-8) through the print dialog or the print preview; returns
    // when the user has printed it or given up.
    virtual void PrintPage(const std::string& html, PrintKind kind) = 0;

  protected:
    virtual BoxAnswer ShowMessageBox(const Text& text, BoxStyle style, const Text& title) = 0;
};

}  // namespace giftkeeper
