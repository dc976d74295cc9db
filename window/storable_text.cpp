// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/storable_text.h"

#include <QLineEdit>

#include <algorithm>

namespace giftkeeper {
namespace {

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString ToQString(const Text& text) {
    return QString::fromStdU16String(text);
}

}  // namespace

QString ComposedText(const QString& text, qsizetype* position) {
    QString composed = text.normalized(QString::NormalizationForm_C);
    if (position && composed.size() != text.size()) {
        // A place between a letter and its mark lands after the composed letter.
        *position = std::min(text.left(*position).normalized(QString::NormalizationForm_C).size(),
                             composed.size());
    }
    return composed;
}

QString StorableEntered(const QString& text, FieldLines lines) {
    Text storable;
    AppendStorable(View(ComposedText(text)), lines, storable);
    return ToQString(storable);
}

QString OneLineSearch(const QString& text) {
    return ToQString(OnOneLine(View(ComposedText(text))));
}

StorableTextValidator::StorableTextValidator(int width, QLineEdit* box)
    : QValidator(box), width_(width), held_(box->text()) {
    // Every change of the box passes here, the program's own and the validated ones alike.
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { held_ = text; });
}

QValidator::State StorableTextValidator::validate(QString& text, int& position) const {
    qsizetype composedPosition = position;
    const QString composed = ComposedText(text, &composedPosition);
    std::size_t cursor = static_cast<std::size_t>(composedPosition);
    text = ToQString(
        StoreEntered(View(held_), View(composed), static_cast<std::size_t>(width_), cursor));
    position = static_cast<int>(cursor);
    return Acceptable;
}

void ShowStoredText(QLineEdit& box, const QString& text) {
    // A stored text is storable and fits by its making; the validator, which would take the
    // whole text as entered and put its line breaks and tabs on one line, is for what the user
    // enters. It learns the text all the same.
    const QValidator* validator = box.validator();
    box.setValidator(nullptr);
    box.setText(text);
    box.setValidator(validator);
    box.setCursorPosition(0);
}

}  // namespace giftkeeper
