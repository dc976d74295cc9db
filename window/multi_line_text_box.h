// The multi-line text box of the window (txtComments): a plain-text editor whose text, with each
// line break counted as the two characters CR LF that the list stores, never grows past a
// maximum length, whether the text is typed, pasted, dropped or composed by an input method.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace giftkeeper {

class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }

    // The text with every line break as CR LF; exactly the text last set while the user has
    // not changed it.
    QString StoredText() const;
    // Shows `text`; CR LF, a lone CR and a lone LF each start a new line.
    void SetStoredText(const QString& text);

    // The longest start of `text` that takes at most `room` characters once stored, never
    // splitting a line break or a surrogate pair.
    static QString Fit(const QString& text, int room);
    // The characters `text` takes once stored.
    static int StoredLength(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // What the text can still take once the selection, which an insertion replaces, is gone.
    int Room() const;

    int maxLength_ = 32767;
    QString shown_;
};

}  // namespace giftkeeper
