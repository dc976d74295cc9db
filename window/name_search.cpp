/*
 * Finds a person by name, ignoring case, and moves the browser to that record. The click handler
 * asks for a name, turns it into capitals and passes it to FindName, which encodes it once and
 * compares it with the bytes of the stored names. A record number of 0 means no match, and then
 * the current record stays as it is.
 */
#include "window/name_search.h"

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

// `upperName` must come in capitals and without outer spaces, since the scan folds and trims just
// the stored side.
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
    const std::array<unsigned char, 256>& upper = UpperCaseBytes();
    const int width = LayoutOf(Field::Name).Width;
    const int offset = LayoutOf(Field::Name).Offset;
    return list.FindRecord(count, [&](const unsigned char* stored) {
        const unsigned char* begin = stored + offset;
        const unsigned char* end = begin + width;
        // A stored "Ann  " shrinks to "Ann" and matches "ANN"; a blank field shrinks to nothing.
        while (begin < end && *begin == ' ') {
            ++begin;
        }
        while (end > begin && end[-1] == ' ') {
            --end;
        }
        // The lengths are compared first, so std::equal cannot read past the end of `name`.
        return static_cast<std::size_t>(end - begin) == name.size() &&
               std::equal(begin, end, name.begin(), [&](unsigned char byte, char wanted) {
                   return upper[byte] == static_cast<unsigned char>(wanted);
               });
    });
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
        // Saving comes before CurrentRecord moves, while it still names the record being left.
        browser.SavecurrentRecord();
        browser.CurrentRecord = found;
        browser.ShowCurrentRecord();
        return;
    }
    browser.Window().MessageBox(u"Name " + upperName + u" not found!", MB_OK);
    browser.Window().FocusName();
}

}  // namespace giftkeeper
