// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace giftkeeper {

// Catches the boxes and dialogs a test announced but the logic never opened, which no call could
// notice. The checks are EXPECT, so one leftover does not hide the others. The window must be
// destroyed while its test is still running for the failure to count against that test.
FakeWindow::~FakeWindow() {
    EXPECT_TRUE(boxes_.empty()) << boxes_.size() << " expected message box(es) never shown";
    EXPECT_TRUE(inputs_.empty()) << inputs_.size() << " expected input box(es) never shown";
    EXPECT_TRUE(ImportFileAnswers.empty() && ImportPreviewAnswers.empty() &&
                ExportFileAnswers.empty())
        << "an expected dialog was never shown";
}

namespace {

// The next answer of `queue`, or `cancel` after a failure when none is queued.
template <typename Answer>
Answer Next(std::deque<Answer>& queue, const char* dialog, Answer cancel) {
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << dialog;
        return cancel;
    }
    // Moved out before pop_front, which destroys the element.
    Answer answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

std::vector<std::string> FakeWindow::ChooseImportFiles() {
    Events.push_back("import files");
    return Next(ImportFileAnswers, "import file dialog", std::vector<std::string>());
}

// The event and the preview are recorded before an answer is looked for, so a test can inspect
// them even when none was queued.
bool FakeWindow::ConfirmImport(const ImportPreview& preview) {
    Events.push_back("preview");
    Previews.push_back(preview);
    return Next(ImportPreviewAnswers, "import preview", false);
}

std::optional<ExportDestination> FakeWindow::ChooseExportFile(
    const Text&, const Text& suggestedName, const std::vector<ExportFormat>& formats) {
    Events.push_back("export file");
    ExportSuggestions.push_back(suggestedName);
    ExportFormatsOffered.push_back(formats);
    return Next(ExportFileAnswers, "export file dialog", std::optional<ExportDestination>());
}

void FakeWindow::PrintPage(const std::string& html, PrintKind) {
    Events.push_back("print");
    PrintedPages.push_back(html);
}

void FakeWindow::ExpectMessageBox(const Text& text, BoxStyle style, const Text& title,
                                  BoxAnswer answer) {
    boxes_.push_back({text, style, title, answer});
}

void FakeWindow::ExpectSomeMessageBox(BoxAnswer answer) {
    // Only the answer and the closing true, AnyText, matter here; the empty text, style and title
    // are fillers that ShowMessageBox does not compare.
    boxes_.push_back({Text(), BoxStyle{}, Text(), answer, true});
}

void FakeWindow::ExpectInputBox(const Text& prompt, const Text& title, const Text& answer) {
    inputs_.push_back({prompt, title, answer});
}

bool FakeWindow::AllFieldsEmpty() const {
    return std::all_of(fields_.begin(), fields_.end(),
                       [](const Text& text) { return text.empty(); });
}

// Expected boxes are used up strictly in the order they were queued, whichever of the two Expect
// methods added them. The text is kept in LastBoxText first, so it is there for unexpected boxes
// as well.
BoxAnswer FakeWindow::ShowMessageBox(const Text& text, BoxStyle style, const Text& title) {
    Events.push_back("box");
    LastBoxText = text;
    if (boxes_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << ::testing::PrintToString(text);
        // ADD_FAILURE does not end the test, so the logic still needs an answer to go on with.
        return BoxAnswer::No;
    }
    const ExpectedBox expected = boxes_.front();
    boxes_.pop_front();
    if (expected.AnyText) {
        return expected.Answer;
    }
    // A mismatch fails the test but still uses up the box and gives its answer, so later boxes
    // stay in step with the queue.
    EXPECT_EQ(text, expected.Message);
    EXPECT_EQ(style, expected.Style);
    EXPECT_EQ(title, expected.Title);
    return expected.Answer;
}

Text FakeWindow::InputBox(const Text& prompt, const Text& title) {
    Events.push_back("input");
    if (inputs_.empty()) {
        ADD_FAILURE() << "unexpected input box: " << ::testing::PrintToString(prompt);
        // An empty text is how the logic sees Cancel.
        return Text();
    }
    const ExpectedInput expected = inputs_.front();
    inputs_.pop_front();
    EXPECT_EQ(prompt, expected.Prompt);
    EXPECT_EQ(title, expected.Title);
    return expected.Answer;
}

}  // namespace giftkeeper
