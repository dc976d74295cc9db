// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list_browser.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>

#include "core/countdown_timer.h"
#include "countdown/number_text.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

// The list's key: the folder it lives in, by device and inode, and its name there without
// regard to letter case, as the list is looked up; a Delete, which replaces the file and leaves
// it named "PHONE.DAT", keeps it. Empty when the folder cannot be told.
std::string ListKey(const ListPlace& place) {
    struct stat folder {};
    if (fstat(place.Folder.Get(), &folder) != 0) {
        return std::string();
    }
    std::string name = place.RealName.empty() ? std::string(CreatedListName) : place.RealName;
    for (char& character : name) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return std::to_string(folder.st_dev) + ':' + std::to_string(folder.st_ino) + ':' + name;
}

}  // namespace

ListBrowser::ListBrowser(WindowOperations& window, Countdown& countdown)
    : window_(window), countdown_(countdown) {}

void ListBrowser::Load() {
    StartCountdown(countdown_, window_);
    RecordLen = PersonRecord::StoredSize;
    // The list is locked before anything of it is read, however it is reached.
    ListPlace heldElsewhere;
    std::optional<ListFile> list = ListFile::OpenLocked(&heldElsewhere);
    if (!list) {  // the lock is taken by another program
        // The window that has it open comes forward instead, where it can be asked to.
        const std::string otherKey = ListKey(heldElsewhere);
        if (otherKey.empty() || !window_.BringForwardOtherWindow(otherKey)) {
            window_.MessageBox(
                u"The gift list in this folder is already open in another Giftkeeper window.",
                MB_ICONEXCLAMATION);
        }
        window_.EndProgram();
        return;
    }
    FileNum = std::move(*list);
    if (const std::string listKey = ListKey(FileNum.Place()); !listKey.empty()) {
        window_.AnswerLaterStarts(listKey);
    }
    CurrentRecord = 1;
    RecordCount = FileNum.CountRecords();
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
