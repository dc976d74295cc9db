// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/commands.h"

namespace giftkeeper {

void cmdNew_Click(ListBrowser& browser) {
    browser.SaveAndAddBlank();
    browser.Window().FocusName();
}

void cmdNext_Click(ListBrowser& browser) {
    if (browser.CurrentRecord() == browser.RecordCount()) {
        browser.Window().Beep();
        browser.Window().MessageBox(u"End Of File!", MB_ICONEXCLAMATION);
    } else {
        browser.SavecurrentRecord();
        browser.GoTo(browser.CurrentRecord() + 1);
    }
    browser.Window().FocusName();
}

void cmdPrevious_Click(ListBrowser& browser) {
    if (browser.CurrentRecord() == 1) {
        browser.Window().Beep();
        browser.Window().MessageBox(u"Beginning Of File!", MB_ICONEXCLAMATION);
    } else {
        browser.SavecurrentRecord();
        browser.GoTo(browser.CurrentRecord() - 1);
    }
    browser.Window().FocusName();
}

void cmdDelete_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Delete This Person?", MB_YESNO) != IDYES) {
        browser.Window().FocusName();
        return;
    }
    browser.RemoveCurrentRecord();
    browser.Window().FocusName();
    // The old list stays open: its last close frees its blocks, which takes a while, and is
    // left to the window once the new record is on screen (or to the next removal or Close).
}

void cmdExit_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Are you sure you want to Exit?", MB_YESNO + MB_ICONQUESTION,
                                    u"The Giftkeeper!") != IDYES) {
        return;
    }
    browser.SaveAndClose();
    browser.Window().EndProgram();
}

}  // namespace giftkeeper
