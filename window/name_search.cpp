#include "window/name_search.h"

#include <algorithm>

#include "list/code_page.h"

namespace giftkeeper {

Text UpperCaseText(std::u16string_view text) {
    Text upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperCase);
    return upper;
}

std::int32_t FindName(const ListFile& list, std::int32_t count, std::u16string_view upperName) {
    for (std::int32_t number = 1; number <= count; ++number) {
        if (UpperCaseText(list.ReadRecord(number).DisplayText(Field::Name)) == upperName) {
            return number;
        }
    }
    return 0;
}

void cmdSearch_Click(ListBrowser& browser) {
    const Text searched = browser.Window().InputBox(u"Search for:", u"Search");
    if (searched.empty()) {
        browser.Window().FocusName();
        return;
    }
    const Text upperName = UpperCaseText(searched);
    const std::int32_t found = FindName(browser.FileNum, browser.RecordCount, upperName);
    if (found != 0) {
        browser.SavecurrentRecord();
        browser.CurrentRecord = found;
        browser.ShowCurrentRecord();
        return;
    }
    browser.Window().MessageBox(u"Name " + upperName + u" not found!", MB_OK);
    browser.Window().FocusName();
}

}  // namespace giftkeeper
