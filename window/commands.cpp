// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/commands.h"

#include <array>
#include <cerrno>
#include <limits>

namespace giftkeeper {

void cmdNew_Click(ListBrowser& browser) {
    if (browser.RecordCount == std::numeric_limits<std::int32_t>::max()) {
        // One more record would have no number; the save comes first, as always.
        browser.SavecurrentRecord();
        throw FileError(browser.FileNum.Name(), EFBIG);
    }
    PersonRecord blank;
    blank.SetBlank();
    if (browser.CurrentRecord == browser.RecordCount) {
        // On the last record, the record on screen and the new one lie side by side: one write
        // and one wait for the disk save them both.
        browser.TakeRecordOnScreen();
        const std::array<PersonRecord, 2> both = {browser.Person, blank};
        try {
            browser.FileNum.WriteRecords(browser.CurrentRecord, both);
        } catch (const FileError&) {
            // A failed write is undone whole, the save with it; the save alone was to reach the
            // disk before the new record was tried, so it is written again, and the first
            // failure is still the one reported.
            browser.FileNum.WriteRecord(browser.CurrentRecord, browser.Person);
            throw;
        }
    } else {
        browser.SavecurrentRecord();
        browser.FileNum.WriteRecord(browser.RecordCount + 1, blank);
    }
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
}

void cmdExit_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Are you sure you want to Exit?", MB_YESNO + MB_ICONQUESTION,
                                    u"The Giftkeeper!") != IDYES) {
        return;
    }
    browser.SavecurrentRecord();
    browser.FileNum.Flush();
    browser.FileNum.Close();
    browser.Window().EndProgram();
}

}  // namespace giftkeeper
