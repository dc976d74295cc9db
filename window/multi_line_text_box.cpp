// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/multi_line_text_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <climits>

#include "window/storable_text.h"

namespace giftkeeper {
namespace {

// The characters that the editor turns into a new line when they are inserted.
bool IsLineBreak(QChar character) {
    return character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator ||
           character == QChar::LineSeparator;
}

// The form in which an edited comment stores its line breaks: CR LF unless the comment shown
// has one-byte breaks, then that byte (LF where it has both kinds).
QString LineBreakOf(const QString& text) {
    bool lineFeed = false;
    bool carriageReturn = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n') {
            ++index;
        } else if (text[index] == u'\n') {
            lineFeed = true;
        } else if (text[index] == u'\r') {
            carriageReturn = true;
        }
    }
    return lineFeed         ? QStringLiteral("\n")
           : carriageReturn ? QStringLiteral("\r")
                            : QStringLiteral("\r\n");
}

}  // namespace

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString MultiLineTextBox::StoredText() const {
    // Until the user changes it, the text is exactly what was shown, whatever it holds.
    if (!document()->isModified()) {
        return shown_;
    }
    // The raw text, unlike toPlainText(), keeps no-break spaces as they are.
    const QString raw = document()->toRawText();
    QString stored;
    stored.reserve(raw.size());
    for (QChar character : raw) {
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator) {
            stored += lineBreak_;
        } else {
            stored += character;
        }
    }
    return stored;
}

void MultiLineTextBox::SetStoredText(const QString& text) {
    shown_ = text;
    lineBreak_ = LineBreakOf(text);
    setPlainText(text);
    document()->setModified(false);
}

qsizetype MultiLineTextBox::FitLength(const QString& text, int room, int* used) const {
    qsizetype kept = 0;
    int taken = 0;
    while (kept < text.size()) {
        const bool crLf = text[kept] == u'\r' && kept + 1 < text.size() && text[kept + 1] == u'\n';
        const int cost = IsLineBreak(text[kept]) ? static_cast<int>(lineBreak_.size()) : 1;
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

int MultiLineTextBox::StoredLength(const QString& text) const {
    int used = 0;
    FitLength(text, INT_MAX, &used);
    return used;
}

int MultiLineTextBox::Room() const {
    const int selected = StoredLength(textCursor().selectedText());
    return maxLength_ - (StoredLength(document()->toRawText()) - selected);
}

void MultiLineTextBox::InsertTyped(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool MultiLineTextBox::ComposeWithLetterBefore(const QString& typed) {
    QTextCursor cursor = textCursor();
    if (typed.size() != 1 || !typed.front().isMark() || cursor.hasSelection() ||
        cursor.positionInBlock() == 0) {
        return false;
    }
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    const QString composed =
        (cursor.selectedText() + typed).normalized(QString::NormalizationForm_C);
    if (composed.size() != 1 || StorableText(composed) != composed) {
        return false;
    }
    setTextCursor(cursor);
    InsertTyped(composed);
    return true;
}

void MultiLineTextBox::keyPressEvent(QKeyEvent* event) {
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
    const QString storable = StorableText(typed);
    if (StoredLength(storable) > Room()) {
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
    QString storable = StorableText(committed, {.KeepLineBreaks = true});
    storable.truncate(FitLength(storable, Room()));
    if (isReadOnly() || storable == committed) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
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
    QString storable = StorableText(source->text(), {.KeepLineBreaks = true});
    storable.truncate(FitLength(storable, Room()));
    QMimeData cut;
    cut.setText(storable);
    QPlainTextEdit::insertFromMimeData(&cut);
}

}  // namespace giftkeeper
