// SPDX-License-Identifier: GPL-3.0-or-later
// A window for programs that drive the logic without a test framework: it keeps the field
// texts and answers every box through a callback.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/window_operations.h"

namespace giftkeeper {

// Holds no expectations and records no events: message and input boxes go straight to the two
// callbacks, and the other operations do nothing or give a fixed answer, so a run never waits for
// a user.
class AnsweringWindow : public WindowOperations {
  public:
    using MessageAnswer = std::function<BoxAnswer(const Text& text, BoxStyle style)>;
    using InputAnswer = std::function<Text(const Text& prompt)>;

    // Both callbacks must hold a function, since calling an empty std::function throws
    // std::bad_function_call.
    AnsweringWindow(MessageAnswer message, InputAnswer input)
        : message_(std::move(message)), input_(std::move(input)) {}

    // The enum's value is the array index, unchecked, so it must lie from 0 to FieldCount - 1. A
    // field that was never set reads as empty.
    Text FieldText(Field field) const override { return fields_[static_cast<int>(field)]; }
    void SetFieldText(Field field, const Text& text) override {
        fields_[static_cast<int>(field)] = text;
    }
    void SetCaption(const Text&) override {}
    void SetCountdownText(const Text&) override {}
    void FocusName() override {}
    Text InputBox(const Text& prompt, const Text&) override { return input_(prompt); }
    void Beep() override {}
    void SetTimerEnabled(bool) override {}
    // Only sets the flag and returns to the logic; the driving program has to look at Ended and
    // stop by itself.
    void EndProgram() override { Ended = true; }
    void AnswerLaterStarts(const std::string&) override {}
    bool BringForwardOtherWindow(const std::string&) override { return false; }
    // The dialogs cancel, but an import's preview, which imports.
    std::vector<std::string> ChooseImportFiles() override { return {}; }
    bool ConfirmImport(const ImportPreview&) override { return true; }
    std::optional<ExportDestination> ChooseExportFile(const Text&, const Text&,
                                                      const std::vector<ExportFormat>&) override {
        return std::nullopt;
    }
    void PrintPage(const std::string&, PrintKind) override {}

    bool Ended = false;

  protected:
    // The title is not passed on, so the callback must tell boxes apart by text and style.
    BoxAnswer ShowMessageBox(const Text& text, BoxStyle style, const Text&) override {
        return message_(text, style);
    }

  private:
    std::array<Text, FieldCount> fields_;
    MessageAnswer message_;
    InputAnswer input_;
};

}  // namespace giftkeeper
