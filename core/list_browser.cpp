// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list_browser.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "core/countdown_timer.h"
#include "countdown/number_text.h"

namespace giftkeeper {
ListBrowser::ListBrowser(WindowOperations& window, Countdown& countdown)
    : window_(window), countdown_(countdown) {}

void ListBrowser::Load() {
    StartCountdown(countdown_, window_);
    // The list is locked before anything of it is read, however it is reached.
    std::string otherKey;
    std::optional<ListFile> list = ListFile::OpenLocked(&otherKey);
    if (!list) {  // the lock is taken by another program
        // The window that has it open comes forward instead, where it can be asked to.
        if (otherKey.empty() || !window_.BringForwardOtherWindow(otherKey)) {
            window_.MessageBox(
                u"The gift list in this folder is already open in another Giftkeeper window.",
                BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
        }
        window_.EndProgram();
        return;
    }
    AnswerLaterStarts(list->Identity());
    const std::int32_t count = list->CountRecords();
    UseList(std::move(*list), count);
}

void ListBrowser::AnswerLaterStarts(const std::string& listKey) {
    if (!listKey.empty()) {
        window_.AnswerLaterStarts(listKey);
    }
}

void ListBrowser::UseList(ListFile list, std::int32_t recordCount) {
    list_ = std::move(list);
    recordCount_ = std::max(recordCount, 1);
    GoTo(1);
}

void ListBrowser::ShowCurrentRecord() {
    person_ = list_.ReadRecord(currentRecord_);
    for (Field field : AllFields) {
        window_.SetFieldText(field, person_.DisplayText(field));
    }
    window_.SetCaption(u"Glimmerday List Person # " + CaptionNumberText(currentRecord_) + u" Of " +
                       CaptionNumberText(recordCount_));
}

void ListBrowser::GoTo(std::int32_t record) {
    currentRecord_ = record;
    ShowCurrentRecord();
}

void ListBrowser::SavecurrentRecord() {
    TakeRecordOnScreen();
    list_.WriteRecord(currentRecord_, person_);
}

void ListBrowser::TakeRecordOnScreen() {
    for (Field field : AllFields) {
        person_.LeftSet(field, window_.FieldText(field));
    }
}

void ListBrowser::SaveAndAddBlank() {
    if (recordCount_ == LastRecordNumber) {
        // One more record would have no number; the save comes first, as always.
        SavecurrentRecord();
        throw FileError(list_.Name(), EFBIG);
    }
    const PersonRecord blank;
    // The save, then the new record after the last: on the last record one write saves both.
    TakeRecordOnScreen();
    list_.SaveAndAdd(currentRecord_, person_, recordCount_ + 1, blank);
    ++recordCount_;
    GoTo(recordCount_);
}

void ListBrowser::RemoveCurrentRecord() {
    list_.RemoveRecord(currentRecord_, recordCount_);
    // The list is a new file now: a later start finds the window by it.
    AnswerLaterStarts(list_.Identity());
    recordCount_ = std::max(recordCount_ - 1, 1);
    GoTo(std::min(currentRecord_, recordCount_));
}

void ListBrowser::CountAppended() {
    recordCount_ = std::max(recordCount_, list_.CountRecords());
    ShowCurrentRecord();
}

void ListBrowser::SaveAndClose() {
    SavecurrentRecord();
    list_.Flush();
    list_.Close();
}

void ListBrowser::CloseReplacedList() {
    list_.CloseReplacedAside();
}

void ListBrowser::Recount() {
    recordCount_ = std::max(list_.CountRecords(), 1);
    GoTo(std::min(currentRecord_, recordCount_));
}

}  // namespace giftkeeper
