#include "window/multi_line_text_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <climits>

namespace giftkeeper {
namespace {

// The characters that the editor turns into a new line when they are inserted.
bool IsLineBreak(QChar character) {
    return character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator ||
           character == QChar::LineSeparator || character == QChar(0xFDD0) ||
           character == QChar(0xFDD1);
}

struct Measure {
    qsizetype Kept;  // characters of the text that fit
    int Used;        // what they take once stored
};

Measure MeasureFit(const QString& text, int room) {
    Measure measure{0, 0};
    while (measure.Kept < text.size()) {
        const QChar character = text[measure.Kept];
        const bool pairs =
            measure.Kept + 1 < text.size() &&
            ((character == u'\r' && text[measure.Kept + 1] == u'\n') ||
             (character.isHighSurrogate() && text[measure.Kept + 1].isLowSurrogate()));
        const qsizetype step = pairs ? 2 : 1;
        const int cost = pairs || IsLineBreak(character) ? 2 : 1;
        if (measure.Used + cost > room) {
            break;
        }
        measure.Used += cost;
        measure.Kept += step;
    }
    return measure;
}

}  // namespace

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString MultiLineTextBox::StoredText() const {
    // Until the user changes it, the text is exactly what was shown, whatever it holds: a lone
    // CR or LF shows as a line break but must be saved back as it was.
    if (!document()->isModified()) {
        return shown_;
    }
    // The raw text, unlike toPlainText(), keeps no-break spaces as they are.
    const QString raw = document()->toRawText();
    QString stored;
    stored.reserve(raw.size());
    for (QChar character : raw) {
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator) {
            stored += u"\r\n";
        } else {
            stored += character;
        }
    }
    return stored;
}

void MultiLineTextBox::SetStoredText(const QString& text) {
    shown_ = text;
    setPlainText(text);
    document()->setModified(false);
}

QString MultiLineTextBox::Fit(const QString& text, int room) {
    return text.left(MeasureFit(text, room).Kept);
}

int MultiLineTextBox::StoredLength(const QString& text) {
    return MeasureFit(text, INT_MAX).Used;
}

int MultiLineTextBox::Room() const {
    const int selected = StoredLength(textCursor().selectedText());
    return maxLength_ - (static_cast<int>(StoredText().size()) - selected);
}

void MultiLineTextBox::keyPressEvent(QKeyEvent* event) {
    QString inserted;
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        inserted = QStringLiteral("\n");
    } else if (!event->text().isEmpty() &&
               (event->text().front().isPrint() || event->text().front() == u'\t')) {
        inserted = event->text();
    }
    if (!isReadOnly() && !inserted.isEmpty() && StoredLength(inserted) > Room()) {
        // As a full single-line box does: the key is taken and nothing is typed.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    const QString fitted = Fit(committed, Room());
    if (isReadOnly() || fitted.size() == committed.size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fitted, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->accept();
}

void MultiLineTextBox::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    const QString fitted = Fit(text, Room());
    if (fitted.size() == text.size()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData cut;
    cut.setText(fitted);
    QPlainTextEdit::insertFromMimeData(&cut);
}

}  // namespace giftkeeper
