// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/about_box.h"

#include <span>

namespace giftkeeper {

// Builds the credits from a fixed table of lines and shows them in an information box, composing
// the text anew at each click.
Text AboutText() {
    static constexpr std::u16string_view Lines[] = {
        u"Giftkeeper is made by the Giftkeeper project.",
        u"",
        u"Giftkeeper is free to use, to copy and to share.",
        u"It keeps your list in the file Phone.Dat, in the folder you start it in.",
        u"",
        u"<<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>>",
        u"",
        u"Wishes, thanks and ideas are welcome by post at:",
        u"",
        u"The Giftkeeper Project",
        u"7 Tinsel Lane, Snowdrift Hollow",
        u"North Pole, HO HO HO",
        u"",
        u"Thank you for trying out my software!",
    };
    Text text(Lines[0]);
    for (std::u16string_view line : std::span(Lines).subspan(1)) {
        // The break goes before each line after the first, so none trails at the end; an empty
        // entry adds only its break and shows as a blank line.
        text += u"\r\n";
        text += line;
    }
    return text;
}

void cmdAbout_Click(WindowOperations& window) {
    window.MessageBox(AboutText(), MB_OK + MB_ICONINFORMATION, u"About the Giftkeeper");
}

}  // namespace giftkeeper
