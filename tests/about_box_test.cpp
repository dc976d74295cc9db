// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its layout and the box it shows in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/about_box.h"
#include "support/fake_window.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;

// Takes the About text apart at its CR LF breaks to check the layout line by line, then runs the
// button's handler on a fake window to check the box. The splitter keeps empty lines and whatever
// follows the last break, so a text with n breaks gives n + 1 entries.
std::vector<Text> Lines(const Text& text) {
    std::vector<Text> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u"\r\n", start)) != Text::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(AboutBoxTest, CreditsFollowTheirLayout) {
    const Text text = AboutText();
    EXPECT_EQ(text.find(u'\n'), text.find(u"\r\n") + 1) << "every line break is CR LF";
    const std::vector<Text> lines = Lines(text);
    // Stops the test on a wrong count, because the checks below index up to 13. Fourteen lines
    // mean thirteen breaks, none of them after the last line.
    ASSERT_EQ(lines.size(), 14u);
    for (std::size_t empty : {1, 4, 6, 8, 12}) {
        EXPECT_EQ(lines[empty], u"") << "line " << empty + 1;
    }
    for (std::size_t filled : {0, 2, 3, 7, 9, 10, 11}) {
        EXPECT_NE(lines[filled], u"") << "line " << filled + 1;
    }
    EXPECT_NE(lines[0].find(u"the Giftkeeper project"), Text::npos);
    EXPECT_EQ(lines[5], u"<<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>><<>>");
    EXPECT_EQ(lines[5].size(), 60u);
    EXPECT_EQ(lines[13], u"Thank you for trying out my software!") << "and no break after it";
}

TEST(AboutBoxTest, ShowsOneInformationBoxAndTouchesNothingElse) {
    FakeWindow window;
    window.ExpectMessageBox(AboutText(), MB_OK + MB_ICONINFORMATION, u"About the Giftkeeper");
    cmdAbout_Click(window);
    EXPECT_THAT(window.Events, ElementsAre("box"));
}

}  // namespace
}  // namespace giftkeeper
