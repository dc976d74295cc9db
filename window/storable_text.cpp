// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/storable_text.h"

#include <QLineEdit>

#include <algorithm>

#include "list/code_page.h"

namespace giftkeeper {
namespace {

// `text` composed, with `position` at the same place in it.
QString ComposedText(const QString& text, qsizetype* position) {
    QString composed = text.normalized(QString::NormalizationForm_C);
    if (position && composed.size() != text.size()) {
        // A place between a letter and its mark lands after the composed letter.
        *position = std::min(text.left(*position).normalized(QString::NormalizationForm_C).size(),
                             composed.size());
    }
    return composed;
}

bool IsLineBreak(QChar character) {
    return character == u'\n' || character == u'\r' || character == QChar::LineSeparator ||
           character == QChar::ParagraphSeparator;
}

}  // namespace

QString StorableText(const QString& text, StorableTextOptions options) {
    qsizetype* const position = options.Position;
    const bool keepLineBreaks = options.KeepLineBreaks;
    const QString composed = ComposedText(text, position);
    QString storable;
    storable.reserve(composed.size());
    qsizetype moved = position ? *position : 0;
    for (qsizetype index = 0; index < composed.size(); ++index) {
        const QChar character = composed[index];
        if (character.isHighSurrogate() && index + 1 < composed.size() &&
            composed[index + 1].isLowSurrogate()) {
            storable += QChar(UnstorableByte);
            if (position && index + 1 < *position) {
                --moved;  // two units before the place became one
            }
            ++index;
        } else if (EncodeCharacter(character.unicode()) ||
                   (keepLineBreaks && (character == QChar::LineSeparator ||
                                       character == QChar::ParagraphSeparator))) {
            storable += character;
        } else {
            storable += QChar(UnstorableByte);
        }
    }
    if (position) {
        *position = moved;
    }
    return storable;
}

QString SingleLineText(const QString& text, qsizetype* position) {
    qsizetype end = text.size();
    while (end > 0 && IsLineBreak(text[end - 1])) {
        --end;
    }
    QString line;
    line.reserve(end);
    qsizetype moved = position ? std::min(*position, end) : 0;
    for (qsizetype index = 0; index < end; ++index) {
        const QChar character = text[index];
        if (character == u'\r' && text[index + 1] == u'\n') {
            // CR LF is one break, and one space; `end` is never past a CR before an LF.
            line += u' ';
            if (position && index + 1 < *position) {
                --moved;
            }
            ++index;
        } else if (IsLineBreak(character) || character == u'\t') {
            line += u' ';
        } else {
            line += character;
        }
    }
    if (position) {
        *position = moved;
    }
    return line;
}

StorableTextValidator::StorableTextValidator(int width, QObject* parent)
    : QValidator(parent), width_(width) {}

QValidator::State StorableTextValidator::validate(QString& text, int& position) const {
    qsizetype cursor = position;
    text = StorableText(SingleLineText(text, &cursor), {.Position = &cursor});
    const qsizetype excess = text.size() - width_;
    if (excess > 0) {
        const qsizetype from = std::max<qsizetype>(cursor - excess, 0);
        text.remove(from, excess);
        cursor = std::min(from, text.size());
    }
    position = static_cast<int>(cursor);
    return Acceptable;
}

void ShowStoredText(QLineEdit& box, const QString& text) {
    // A stored text is storable and fits by its making; the validator, which would put its
    // line breaks and tabs on one line, is for what the user enters.
    const QValidator* validator = box.validator();
    box.setValidator(nullptr);
    box.setText(text);
    box.setValidator(validator);
    box.setCursorPosition(0);
}

}  // namespace giftkeeper
