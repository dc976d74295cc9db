// SPDX-License-Identifier: GPL-3.0-or-later
// What the list can store of a text, applied by the text boxes the moment text enters them, so
// that a box always shows what the list will store. Text is first composed (NFC), so that an
// accent that comes as a letter and a combining mark, as some systems and web pages give it, is
// the one accented letter; then every character of the Windows-1252 code page stays as it is,
// every other one becomes one '?', a character beyond the Basic Multilingual Plane (two UTF-16
// units, an emoji) included.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace giftkeeper {

struct StorableTextOptions {
    // A place in the text, such as the cursor, that moves along; none when null.
    qsizetype* Position = nullptr;
    // Keeps the line and paragraph separators too, which the multi-line box stores as its line
    // breaks.
    bool KeepLineBreaks = false;
};

QString StorableText(const QString& text, StorableTextOptions options = {});

// The text of a single-line box as a one-line field on the desktop keeps it: line breaks at
// the end (CR, LF, CR LF, and the Unicode line and paragraph separators) are dropped, every
// other one becomes one space, and so does a tab. `position` moves along.
QString SingleLineText(const QString& text, qsizetype* position = nullptr);

// Keeps the text of a single-line box storable, on one line and at most `width` characters,
// however it came in: typed, pasted, dropped or composed by an input method. Where the text
// passes the width, the characters just before the cursor, the end of what came in, are the
// ones refused. The box's own maximum length must leave room for `width` characters of two
// units each, since it counts units and cuts before the characters are known.
class StorableTextValidator : public QValidator {
    Q_OBJECT

  public:
    StorableTextValidator(int width, QObject* parent);

    State validate(QString& text, int& position) const override;

    // The box's maximum length that leaves the validator the last word.
    static int BoxMaxLength(int width) { return 2 * width; }

  private:
    int width_;
};

// Shows a text read from the list in a single-line box exactly as stored, line breaks and tabs
// of a list made elsewhere included, until the user edits the box; with the cursor before the
// first character, so that the box shows the start of a text longer than itself.
void ShowStoredText(QLineEdit& box, const QString& text);

}  // namespace giftkeeper
