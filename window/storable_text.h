// SPDX-License-Identifier: GPL-3.0-or-later
// The text boxes' side of what the list can store: the toolkit composes what enters a box (NFC),
// so that an accent that comes as a letter and a combining mark, as some systems and web pages
// give it, is the one accented letter; the field's rule (list/storable_field.h) then stores it,
// the same rule an import stores a value by. The rule applies to what is typed, pasted, dropped
// or composed by an input method only: what a box was filled with stays as the list stored it.
#pragma once

#include <QString>
#include <QValidator>

#include "list/storable_field.h"

class QLineEdit;

namespace giftkeeper {

// `text` composed; a place in it given by `position` moves along.
QString ComposedText(const QString& text, qsizetype* position = nullptr);

// What a field with `lines` stores of `text` as it enters a box: composed, then by the field's
// rule; a field of several lines gets its line breaks as CR LF.
QString StorableEntered(const QString& text, FieldLines lines);

// `text` composed and on one line by the one-line rule, every character kept: what the Search
// box looks for.
QString OneLineSearch(const QString& text);

// Keeps what enters a single-line box storable, on one line and within `width` characters,
// however it came in: typed, pasted, dropped or composed by an input method. What the box held
// before stays as it was, its tabs and line breaks included. Where the text passes the width,
// the characters just before the cursor, the end of what came in, are the ones refused. The
// box's own maximum length must leave room for `width` characters of two units each, since it
// counts units and cuts before the characters are known.
class StorableTextValidator : public QValidator {
    Q_OBJECT

  public:
    StorableTextValidator(int width, QLineEdit* box);

    State validate(QString& text, int& position) const override;

    // The box's maximum length that leaves the validator the last word.
    static int BoxMaxLength(int width) { return 2 * width; }

  private:
    int width_;
    // What the box held before the change being validated: the box has it no more by then.
    QString held_;
};

// Shows a text read from the list in a single-line box exactly as stored, line breaks and tabs
// of a list made elsewhere included; with the cursor before the first character, so that the
// box shows the start of a text longer than itself.
void ShowStoredText(QLineEdit& box, const QString& text);

}  // namespace giftkeeper
