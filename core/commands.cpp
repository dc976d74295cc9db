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
        browser.Window().MessageBox(u"End Of File!",
                                    BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
    } else {
        browser.SavecurrentRecord();
        browser.GoTo(browser.CurrentRecord() + 1);
    }
    browser.Window().FocusName();
}

void cmdPrevious_Click(ListBrowser& browser) {
    if (browser.CurrentRecord() == 1) {
        browser.Window().Beep();
        browser.Window().MessageBox(u"Beginning Of File!",
                                    BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation});
    } else {
        browser.SavecurrentRecord();
        browser.GoTo(browser.CurrentRecord() - 1);
    }
    browser.Window().FocusName();
}

void cmdDelete_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Delete This Person?", BoxStyle{BoxButtons::YesNo}) !=
        BoxAnswer::Yes) {
        browser.Window().FocusName();
        return;
    }
    browser.RemoveCurrentRecord();
    browser.Window().FocusName();
    // The old list stays open: its last close frees its blocks, which takes a while, and is
    // left to the window once the new record is on screen (or to the next removal or Close).
}

void cmdExit_Click(ListBrowser& browser) {
    if (browser.Window().MessageBox(u"Are you sure you want to Exit?",
                                    BoxStyle{BoxButtons::YesNo, BoxIcon::Question},
                                    u"The Giftkeeper!") != BoxAnswer::Yes) {
        return;
    }
    SaveAndEnd(browser);
}

void SaveAndEnd(ListBrowser& browser) {
    browser.SaveAndClose();
    browser.Window().EndProgram();
}

}  // namespace giftkeeper
