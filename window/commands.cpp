// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/commands.h"

#include <cerrno>
#include <limits>

namespace giftkeeper {

void cmdNew_Click(ListBrowser& browser) {
    if (browser.RecordCount == std::numeric_limits<std::int32_t>::max()) {
        // One more record would have no number; the save comes first, as always.
        browser.SavecurrentRecord();
        throw FileError(browser.FileNum.Name(), EFBIG);
    }
    const PersonRecord blank;
    // The save, then the new record after the last: on the last record one write saves both.
    browser.TakeRecordOnScreen();
    browser.FileNum.SaveAndAdd(browser.CurrentRecord, browser.Person, browser.RecordCount + 1,
                               blank);
    ++browser.RecordCount;
    browser.Person = blank;
    browser.CurrentRecord = browser.RecordCount;
    browser.ShowCurrentRecord();
    browser.Window().FocusName();
}

void cmdNext_Click(ListBrowser& browser) {
    if (browser.CurrentRecord == browser.RecordCount) {
        browser.Window().Beep();
        browser.Window().MessageBox(u"End Of File!", MB_ICONEXCLAMATION);
    } else {
        browser.SavecurrentRecord();
        ++browser.CurrentRecord;
        browser.ShowCurrentRecord();
    }
    browser.Window().FocusName();
}

void cmdPrevious_Click(ListBrowser& browser) {
    if (browser.CurrentRecord == 1) {
        browser.Window().Beep();
        browser.Window().MessageBox(u"Beginning Of File!", MB_ICONEXCLAMATION);
    } else {
        browser.SavecurrentRecord();
        --browser.CurrentRecord;
        browser.ShowCurrentRecord();
    }
    browser.Window().FocusName();
}

void cmdDelete_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Delete This Person?", MB_YESNO) != IDYES) {
        browser.Window().FocusName();
        return;
    }
    browser.FileNum.RemoveRecord(browser.CurrentRecord, browser.RecordCount);
    browser.RecordCount = std::max(browser.RecordCount - 1, 1);
    browser.CurrentRecord = std::min(browser.CurrentRecord, browser.RecordCount);
    browser.ShowCurrentRecord();
    browser.Window().FocusName();
    // The old list stays open: its last close frees its blocks, which takes a while, and is
    // left to the window once the new record is on screen (or to the next removal or Close).
}

void cmdExit_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Are you sure you want to Exit?", MB_YESNO + MB_ICONQUESTION,
                                    u"The Giftkeeper!") != IDYES) {
        return;
    }
    SaveAndEnd(browser);
}

void SaveAndEnd(ListBrowser& browser) {
    browser.SavecurrentRecord();
    browser.FileNum.Flush();
    browser.FileNum.Close();
    browser.Window().EndProgram();
}

}  // namespace giftkeeper
