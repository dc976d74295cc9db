// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the main window, for GoogleTest tests: it keeps what the logic shows,
// answers each box from a queue of expected boxes, and fails the test when a box appears that
// was not expected, or an expected one never does.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/window_operations.h"

namespace giftkeeper {

class FakeWindow : public WindowOperations {
  public:
    ~FakeWindow() override;

    // The next message box must show exactly this; the user answers `answer`.
    void ExpectMessageBox(const Text& text, BoxStyle style, const Text& title,
                          BoxAnswer answer = BoxAnswer::Ok);
    // The next message box may say anything, in any style: a system's reason, a file's line.
    // LastBoxText then has what it said.
    void ExpectSomeMessageBox(BoxAnswer answer = BoxAnswer::Ok);
    // The next input box must ask this; the user types `answer` (empty: Cancel).
    void ExpectInputBox(const Text& prompt, const Text& title, const Text& answer);

    // What the user has typed into a box.
    void Type(Field field, const Text& text) { fields_[static_cast<int>(field)] = text; }
    const Text& Shown(Field field) const { return fields_[static_cast<int>(field)]; }
    bool AllFieldsEmpty() const;

    Text FieldText(Field field) const override { return Shown(field); }
    void SetFieldText(Field field, const Text& text) override { Type(field, text); }
    void SetCaption(const Text& caption) override { Caption = caption; }
    void SetCountdownText(const Text& text) override { CountdownText = text; }
    void FocusName() override { Events.push_back("focus"); }
    Text InputBox(const Text& prompt, const Text& title) override;
    void Beep() override { Events.push_back("beep"); }
    void SetTimerEnabled(bool enabled) override { TimerEnabled = enabled; }
    void EndProgram() override { Events.push_back("end"); }
    void AnswerLaterStarts(const std::string& listKey) override { AnsweringFor = listKey; }
    bool BringForwardOtherWindow(const std::string& listKey) override {
        AskedForward.push_back(listKey);
        return OtherWindowComesForward;
    }
    // The dialogs of printing, importing and exporting answer from the queues below, in order;
    // a dialog with no answer queued fails the test and is cancelled.
    std::vector<std::string> ChooseImportFiles() override;
    bool ConfirmImport(const ImportPreview& preview) override;
    std::optional<ExportDestination> ChooseExportFile(
        const Text& title, const Text& suggestedName,
        const std::vector<ExportFormat>& formats) override;
    void PrintPage(const std::string& html, PrintKind kind) override;

    std::deque<std::vector<std::string>> ImportFileAnswers;
    std::deque<bool> ImportPreviewAnswers;  // true: Import
    std::deque<std::optional<ExportDestination>> ExportFileAnswers;
    // What those dialogs showed.
    std::vector<ImportPreview> Previews;
    std::vector<Text> ExportSuggestions;
    std::vector<std::vector<ExportFormat>> ExportFormatsOffered;
    std::vector<std::string> PrintedPages;

    Text Caption;
    Text CountdownText;
    Text LastBoxText;
    bool TimerEnabled = false;
    // What the user saw and heard, in order: "beep", "box", "input", "focus", "end", and the
    // dialogs "import files", "preview", "export file", "print".
    std::vector<std::string> Events;
    // The list this window answers later starts on, and the lists it asked to come forward.
    std::string AnsweringFor;
    std::vector<std::string> AskedForward;
    // Whether the program that has the list open brings its window forward when asked.
    bool OtherWindowComesForward = false;

  protected:
    BoxAnswer ShowMessageBox(const Text& text, BoxStyle style, const Text& title) override;

  private:
    struct ExpectedBox {
        Text Message;
        BoxStyle Style;
        Text Title;
        BoxAnswer Answer;
        bool AnyText = false;
    };
    struct ExpectedInput {
        Text Prompt;
        Text Title;
        Text Answer;
    };

    std::array<Text, FieldCount> fields_;
    std::deque<ExpectedBox> boxes_;
    std::deque<ExpectedInput> inputs_;
};

}  // namespace giftkeeper
