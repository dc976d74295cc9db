// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line text box of the window (txtComments): a plain-text editor that holds only what
// the list can store, and whose text, with its line breaks counted as the bytes the list stores
// for them, never grows past a maximum length, whether the text is typed, pasted, dropped or
// composed by an input method.
//
// A line break is stored as CR LF, as the program has always written it. A comment that came in
// with lone CR or LF bytes (a list made elsewhere) stores its breaks in its own form once edited:
// when all its breaks are one byte of one kind, each stays that byte; when it mixes forms, every
// break becomes its one-byte form. So an edit never needs more bytes than the comment had, and
// never cuts a character the user did not delete.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace giftkeeper {

class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }

    // The text as the list stores it: each line break in the box's form. Exactly the text last
    // set while the user has not changed it.
    QString StoredText() const;
    // Shows `text`; CR LF, a lone CR and a lone LF each start a new line.
    void SetStoredText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // The longest start of `text` that takes at most `room` bytes once stored, never splitting
    // a line break, and what it takes.
    qsizetype FitLength(const QString& text, int room, int* used = nullptr) const;
    int StoredLength(const QString& text) const;
    // What the text can still take once the selection, which an insertion replaces, is gone.
    int Room() const;
    // A combining mark typed on its own, after a letter it composes with into one storable
    // letter, replaces that letter with the composed one; false when it does not compose.
    bool ComposeWithLetterBefore(const QString& typed);
    // Puts `text`, already storable and fitted, in place of the selection.
    void InsertTyped(const QString& text);

    int maxLength_ = 32767;
    QString shown_;
    QString lineBreak_ = QStringLiteral("\r\n");
};

}  // namespace giftkeeper
