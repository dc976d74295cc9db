// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/list_browser.h"

#include <utility>

#include "countdown/number_text.h"
#include "window/countdown_timer.h"

namespace giftkeeper {

ListBrowser::ListBrowser(WindowOperations& window, Countdown& countdown)
    : window_(window), countdown_(countdown) {}

void ListBrowser::Load() {
    StartCountdown(countdown_, window_);
    RecordLen = PersonRecord::StoredSize;
    // The lock is taken where the list lives before anything of it is read or created.
    ListPlace place = FindList();
    if (!lock_.TryTake(place.folder.Get(), place.folderName)) {
        window_.MessageBox(
            u"The gift list in this folder is already open in another Giftkeeper window.",
            MB_ICONEXCLAMATION);
        window_.EndProgram();
        return;
    }
    FileNum = ListFile::OpenList(std::move(place));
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

void ListBrowser::TakeRecordOnScreen() {
    for (Field field : AllFields) {
        Person.LeftSet(field, window_.FieldText(field));
    }
}

}  // namespace giftkeeper
