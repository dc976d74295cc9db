// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/name_search.h"

namespace giftkeeper {

void cmdSearch_Click(ListBrowser& browser) {
    const Text searched = browser.Window().InputBox(u"Search for:", u"Search");
    if (searched.empty()) {
        browser.Window().FocusName();
        return;
    }
    const Text upperName = UpperCaseText(searched);
    const std::int32_t found = FindName(browser.List(), browser.RecordCount(), upperName);
    if (found != 0) {
        browser.SavecurrentRecord();
        browser.GoTo(found);
        return;
    }
    browser.Window().MessageBox(u"Name " + upperName + u" not found!", BoxStyle{});
    browser.Window().FocusName();
}

}  // namespace giftkeeper
