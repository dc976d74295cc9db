// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line text box of the window (txtComments): a plain-text editor that holds only what
// the list can store, and whose text, with its line breaks counted as the bytes the list stores
// for them, never grows past a maximum length, whether the text is typed, pasted, dropped or
// composed by an input method.
//
// A line break is stored as CR LF, as the program has always written it. A comment from a list
// made elsewhere may hold lone CR or LF bytes, or a mix of forms: every break the user did not
// touch keeps its own bytes, and one the user enters takes the comment's form when all its
// breaks are one byte of one kind. So an edit never changes, and never cuts, a character the
// user did not touch.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace giftkeeper {

class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }

    // The text as the list stores it: each line break in its stored form. Exactly the text last
    // set while the user has not changed it.
    QString StoredText() const;
    // Shows `text`; CR LF, a lone CR and a lone LF each start a new line.
    void SetStoredText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // Keeps the forms of the breaks in step with the document after every change.
    void FollowChange();
    // The longest start of `text`, an entered text in the document's form, that takes at most
    // `room` bytes once stored, never splitting a line break, and what it takes.
    qsizetype FitLength(const QString& text, int room, int* used = nullptr) const;
    int EnteredLength(const QString& text) const;
    // What [from, to) of the document takes once stored.
    int StoredLength(qsizetype from, qsizetype to) const;
    // What the text can still take once the selection, which an insertion replaces, is gone.
    int Room() const;
    // A combining mark typed on its own, after a letter it composes with into one storable
    // letter, replaces that letter with the composed one; false when it does not compose.
    bool ComposeWithLetterBefore(const QString& typed);
    // Puts `text`, already storable and fitted, in place of the selection.
    void InsertTyped(const QString& text);

    int maxLength_ = 32767;
    // The text last set, which the box stores while the user has not changed it.
    QString shown_;
    // The document's text as of its last change, each break one character, and the stored form
    // of each of its breaks in order.
    QString held_;
    QStringList breaks_;
    // The form of a break the user enters.
    QString newBreak_ = QStringLiteral("\r\n");
    bool settingText_ = false;
};

}  // namespace giftkeeper
