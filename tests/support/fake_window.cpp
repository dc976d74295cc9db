// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace giftkeeper {

FakeWindow::~FakeWindow() {
    EXPECT_TRUE(boxes_.empty()) << boxes_.size() << " expected message box(es) never shown";
    EXPECT_TRUE(inputs_.empty()) << inputs_.size() << " expected input box(es) never shown";
}

void FakeWindow::ExpectMessageBox(const Text& text, BoxStyle style, const Text& title,
                                  BoxAnswer answer) {
    boxes_.push_back({text, style, title, answer});
}

void FakeWindow::ExpectInputBox(const Text& prompt, const Text& title, const Text& answer) {
    inputs_.push_back({prompt, title, answer});
}

bool FakeWindow::AllFieldsEmpty() const {
    return std::all_of(fields_.begin(), fields_.end(),
                       [](const Text& text) { return text.empty(); });
}

BoxAnswer FakeWindow::ShowMessageBox(const Text& text, BoxStyle style, const Text& title) {
    Events.push_back("box");
    if (boxes_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << ::testing::PrintToString(text);
        return BoxAnswer::No;
    }
    const ExpectedBox expected = boxes_.front();
    boxes_.pop_front();
    EXPECT_EQ(text, expected.Message);
    EXPECT_EQ(style, expected.Style);
    EXPECT_EQ(title, expected.Title);
    return expected.Answer;
}

Text FakeWindow::InputBox(const Text& prompt, const Text& title) {
    Events.push_back("input");
    if (inputs_.empty()) {
        ADD_FAILURE() << "unexpected input box: " << ::testing::PrintToString(prompt);
        return Text();
    }
    const ExpectedInput expected = inputs_.front();
    inputs_.pop_front();
    EXPECT_EQ(prompt, expected.Prompt);
    EXPECT_EQ(title, expected.Title);
    return expected.Answer;
}

}  // namespace giftkeeper
