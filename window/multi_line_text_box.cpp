// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/multi_line_text_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

#include "window/storable_text.h"

namespace giftkeeper {
namespace {

// The characters that end a line in the document's raw text.
bool IsDocumentBreak(QChar character) {
    return character == QChar::ParagraphSeparator || character == QChar::LineSeparator;
}

// The characters that the editor turns into a new line when they are inserted.
bool IsLineBreak(QChar character) {
    return character == u'\n' || character == u'\r' || IsDocumentBreak(character);
}

// The stored form of each line break of `text`, in order, as the editor counts them.
QStringList BreaksOf(const QString& text) {
    QStringList breaks;
    // CR LF counts as one break, hence the extra step of the index: "a\r\nb\rc" gives CR LF, then
    // CR. The nth entry belongs to the nth break of the document.
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n') {
            breaks += QStringLiteral("\r\n");
            ++index;
        } else if (text[index] == u'\n' || text[index] == u'\r') {
            breaks += QString(text[index]);
        } else if (IsDocumentBreak(text[index])) {
            breaks += QStringLiteral("\r\n");
        }
    }
    return breaks;
}

// The form of a break the user enters: the comment's own where all its breaks are one byte of
// one kind, CR LF otherwise.
QString NewBreakFor(const QStringList& breaks) {
    // {LF, LF} gives LF, while {LF, CR} and an empty list give CR LF. The empty test also guards
    // front().
    if (!breaks.isEmpty() && breaks.front().size() == 1 &&
        std::all_of(breaks.begin(), breaks.end(),
                    [&breaks](const QString& form) { return form == breaks.front(); })) {
        return breaks.front();
    }
    return QStringLiteral("\r\n");
}

// Counts over [from, to), which must lie within `text`. The count from 0 up to a position is also
// the index in breaks_ of the next break.
qsizetype BreaksIn(const QString& text, qsizetype from, qsizetype to) {
    qsizetype count = 0;
    for (qsizetype index = from; index < to; ++index) {
        count += IsDocumentBreak(text[index]) ? 1 : 0;
    }
    return count;
}

// What the user enters, as the list stores it, with its breaks in the document's form.
QString EnteredInDocument(const QString& text) {
    // The document holds one character for each break, so a typed LF compares equal to its
    // storable form in keyPressEvent.
    return StorableEntered(text, FieldLines::Several)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // contentsChanged also fires for undo and redo, so breaks_ follows those too.
    connect(document(), &QTextDocument::contentsChanged, this, &MultiLineTextBox::FollowChange);
}

QString MultiLineTextBox::StoredText() const {
    // Until the user changes it, the text is exactly what was shown, whatever it holds.
    if (!document()->isModified()) {
        return shown_;
    }
    // held_ is the raw text, which unlike toPlainText() keeps no-break spaces as they are.
    QString stored;
    stored.reserve(held_.size() + breaks_.size());
    qsizetype nextBreak = 0;
    for (QChar character : held_) {
        if (IsDocumentBreak(character)) {
            stored += breaks_.value(nextBreak++, newBreak_);
        } else {
            stored += character;
        }
    }
    return stored;
}

void MultiLineTextBox::SetStoredText(const QString& text) {
    shown_ = text;
    breaks_ = BreaksOf(text);
    newBreak_ = NewBreakFor(breaks_);
    // setPlainText fires contentsChanged; without the flag, FollowChange would compare the new
    // text with the old held_ and alter the breaks_ just read from `text`. held_ is taken
    // afterwards, and clearing the modified state makes StoredText return shown_.
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
    held_ = document()->toRawText();
    document()->setModified(false);
}

void MultiLineTextBox::FollowChange() {
    if (settingText_) {
        return;
    }
    const QString now = document()->toRawText();
    // When one of two adjacent breaks is deleted, the two texts alone fit either of them, so the
    // caret position is passed as well.
    const TextEdit edit =
        FindEdit({reinterpret_cast<const char16_t*>(held_.utf16()), std::size_t(held_.size())},
                 {reinterpret_cast<const char16_t*>(now.utf16()), std::size_t(now.size())},
                 std::size_t(textCursor().position()));
    // The edit replaces [From, HeldEnd) of held_ by [From, NowEnd) of `now`. If "b" and the break
    // after it are replaced by "x" in a, break, b, break, c, then From is 2 and HeldEnd 4: first
    // is 1, removed 1 and added 0, so the second entry of breaks_ goes and the first keeps its
    // form.
    const qsizetype from = static_cast<qsizetype>(edit.From);
    const qsizetype first = BreaksIn(held_, 0, from);
    const qsizetype removed = BreaksIn(held_, from, static_cast<qsizetype>(edit.HeldEnd));
    const qsizetype added = BreaksIn(now, from, static_cast<qsizetype>(edit.NowEnd));
    // The bounds keep remove() inside the list even if it holds fewer entries than the document
    // has breaks.
    breaks_.remove(std::min(first, breaks_.size()),
                   std::min(removed, std::max<qsizetype>(breaks_.size() - first, 0)));
    for (qsizetype count = 0; count < added; ++count) {
        breaks_.insert(std::min(first, breaks_.size()), newBreak_);
    }
    // Replaced last, since the counts above need the text from before the change.
    held_ = now;
}

qsizetype MultiLineTextBox::FitLength(const QString& text, int room, int* used) const {
    qsizetype kept = 0;
    int taken = 0;
    while (kept < text.size()) {
        const bool crLf = text[kept] == u'\r' && kept + 1 < text.size() && text[kept + 1] == u'\n';
        const int cost = IsLineBreak(text[kept]) ? static_cast<int>(newBreak_.size()) : 1;
        // With room 3 and CR LF as the new break, "ab\ncd" stops at the break: 2 taken plus 2 is
        // over 3, so 2 characters are kept. A room of zero or less keeps nothing.
        if (taken + cost > room) {
            break;
        }
        taken += cost;
        kept += crLf ? 2 : 1;
    }
    if (used) {
        *used = taken;
    }
    return kept;
}

int MultiLineTextBox::EnteredLength(const QString& text) const {
    int used = 0;
    // INT_MAX never stops the loop for ordinary texts, so measuring and cutting share one cost
    // rule.
    FitLength(text, INT_MAX, &used);
    return used;
}

int MultiLineTextBox::StoredLength(qsizetype from, qsizetype to) const {
    to = std::min(to, held_.size());
    // Cursor positions index held_ directly, as a break is one character in both. Skipping the
    // breaks before `from` lines nextBreak up with breaks_.
    qsizetype nextBreak = BreaksIn(held_, 0, from);
    qsizetype length = 0;
    for (qsizetype index = from; index < to; ++index) {
        length += IsDocumentBreak(held_[index]) ? breaks_.value(nextBreak++, newBreak_).size() : 1;
    }
    return static_cast<int>(length);
}

int MultiLineTextBox::Room() const {
    const QTextCursor cursor = textCursor();
    const int selected = StoredLength(cursor.selectionStart(), cursor.selectionEnd());
    // With maxLength_ 10, 9 stored and 2 of those selected, 3 are left. The result is negative
    // when the text set was already too long, since SetStoredText does not cut it.
    return maxLength_ - (StoredLength(0, held_.size()) - selected);
}

void MultiLineTextBox::InsertTyped(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool MultiLineTextBox::ComposeWithLetterBefore(const QString& typed) {
    QTextCursor cursor = textCursor();
    // At the start of a line the character before is a break, not a letter, and with a selection
    // the mark replaces that instead.
    if (typed.size() != 1 || !typed.front().isMark() || cursor.hasSelection() ||
        cursor.positionInBlock() == 0) {
        return false;
    }
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    const QString composed = ComposedText(cursor.selectedText() + typed);
    // "e" and U+0301 become one letter and pass; "q" and U+0301 stay two characters, so the mark
    // goes the usual way.
    if (composed.size() != 1 || StorableEntered(composed, FieldLines::Several) != composed) {
        return false;
    }
    // The letter becomes the selection that InsertTyped replaces. One character takes the place of
    // one, so Room() need not be asked.
    setTextCursor(cursor);
    InsertTyped(composed);
    return true;
}

void MultiLineTextBox::keyPressEvent(QKeyEvent* event) {
    // Stays empty for shortcuts and for keys such as Backspace and the arrows, which the base
    // class handles. Half of a surrogate pair does not count as printable and a tab is a control
    // character, so both are tested by name.
    QString typed;
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        typed = QStringLiteral("\n");
    } else if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
               (event->text().front().isPrint() || event->text().front().isSurrogate() ||
                event->text().front() == u'\t')) {
        typed = event->text();
    }
    if (isReadOnly() || typed.isEmpty()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (ComposeWithLetterBefore(typed)) {
        event->accept();
        return;
    }
    const QString storable = EnteredInDocument(typed);
    if (EnteredLength(storable) > Room()) {
        // As a full single-line box does: the key is taken and nothing is typed.
        event->accept();
    } else if (storable != typed) {
        InsertTyped(storable);
        event->accept();
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void MultiLineTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    QString storable = EnteredInDocument(committed);
    // Unlike a key press, which is refused whole, a commit or a paste keeps the part that fits.
    storable.truncate(FitLength(storable, Room()));
    if (isReadOnly() || storable == committed) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The preedit text, attributes and replacement range are carried over, so only the commit
    // string differs. The base class sees just this copy, so the original event is accepted here.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(storable, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->accept();
}

void MultiLineTextBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString storable = EnteredInDocument(source->text());
    storable.truncate(FitLength(storable, Room()));
    QMimeData cut;
    cut.setText(storable);
    QPlainTextEdit::insertFromMimeData(&cut);
}

}  // namespace giftkeeper
