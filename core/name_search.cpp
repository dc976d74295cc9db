// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/name_search.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "list/code_page.h"

namespace giftkeeper {

Text UpperCaseText(std::u16string_view text) {
    Text upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperCase);
    return upper;
}

std::int32_t FindName(const ListFile& list, std::int32_t count, std::u16string_view upperName) {
    // Compared as stored bytes, so the scan decodes nothing. A name the code page cannot hold
    // is in no record.
    std::string name;
    for (char16_t character : upperName) {
        const std::optional<unsigned char> byte = EncodeCharacter(character);
        if (!byte) {
            return 0;
        }
        name += static_cast<char>(*byte);
    }
    // A stored name is compared without its surrounding spaces, so a name wanted with a space
    // at either end is in no record.
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
        return 0;
    }
    const std::array<unsigned char, 256>& upper = UpperCaseBytes();
    const int width = LayoutOf(Field::Name).Width;
    const int offset = LayoutOf(Field::Name).Offset;
    return list.FindRecord(count, [&](const unsigned char* stored) {
        // Most names differ from the one wanted at their first letter, so that is looked at
        // first, and the spaces around a name only when the letters match.
        const unsigned char* begin = stored + offset;
        const unsigned char* const end = begin + width;
        while (begin < end && *begin == ' ') {
            ++begin;
        }
        if (static_cast<std::size_t>(end - begin) < name.size()) {
            return false;
        }
        for (std::size_t index = 0; index < name.size(); ++index) {
            if (upper[begin[index]] != static_cast<unsigned char>(name[index])) {
                return false;
            }
        }
        return std::all_of(begin + name.size(), end,
                           [](unsigned char byte) { return byte == ' '; });
    });
}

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
    browser.Window().MessageBox(u"Name " + upperName + u" not found!", MB_OK);
    browser.Window().FocusName();
}

}  // namespace giftkeeper
