// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/list_browser.h"

#include <optional>
#include <utility>

#include "countdown/number_text.h"
#include "window/countdown_timer.h"

namespace giftkeeper {

// Moves one person at a time between the list file and the window. Load must run first, since it
// opens the list and sets the record number and count that the others use. From then on Person is
// the copy in between: showing fills it from the file and then fills the window, and saving goes
// the opposite way.
ListBrowser::ListBrowser(WindowOperations& window, Countdown& countdown)
    : window_(window), countdown_(countdown) {}

void ListBrowser::Load() {
    StartCountdown(countdown_, window_);
    RecordLen = PersonRecord::StoredSize;
    // The list is locked before anything of it is read, however it is reached.
    std::optional<ListFile> list = ListFile::OpenLocked();
    if (!list) {  // the lock is taken by another program
        window_.MessageBox(
            u"The gift list in this folder is already open in another Giftkeeper window.",
            MB_ICONEXCLAMATION);
        window_.EndProgram();
        // Leaves before the empty optional is moved from below.
        return;
    }
    FileNum = std::move(*list);
    CurrentRecord = 1;
    RecordCount = FileNum.CountRecords(RecordLen);
    ShowCurrentRecord();
}

void ListBrowser::ShowCurrentRecord() {
    Person = FileNum.ReadRecord(CurrentRecord);
    for (Field field : AllFields) {
        window_.SetFieldText(field, Person.DisplayText(field));
    }
    window_.SetCaption(u"Glimmerday List Person # " + CaptionNumberText(CurrentRecord) + u" Of " +
                       CaptionNumberText(RecordCount));
}

void ListBrowser::SavecurrentRecord() {
    TakeRecordOnScreen();
    FileNum.WriteRecord(CurrentRecord, Person);
}

// Changes Person but writes nothing, so a caller can save it together with a new record, or leave
// a blank one unwritten.
void ListBrowser::TakeRecordOnScreen() {
    for (Field field : AllFields) {
        Person.LeftSet(field, window_.FieldText(field));
    }
}

}  // namespace giftkeeper
