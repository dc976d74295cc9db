// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: a fresh working directory for each test, lists written and read
// as bytes, a started Form1, and a stand-in user who answers the window's modal boxes.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "support/scratch_folder.h"
#include "window/main_window.h"

namespace giftkeeper {

// The base of a Qt Test class whose every test runs in a fresh working folder of its own.
class QtScratchFolderFixture : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        folder_.emplace();
        QVERIFY(folder_->IsReady());
    }
    void cleanup() { folder_.reset(); }

  private:
    std::optional<ScratchFolder> folder_;
};

// The records of support/records.h as byte arrays, as the window tests write and read lists:
// the given fields (Windows-1252 bytes) left-set, everything else spaces.
QByteArray RecordArray(std::initializer_list<std::pair<Field, QByteArray>> fields = {});
QByteArray NamedRecordArray(const QByteArray& name);
// `count` records named "Person 1", "Person 2", ...
QByteArray NumberedRecordsArray(int count);

void WriteList(const QByteArray& bytes);
// The list in the working directory, whichever spelling of its name it has now; a null array
// when there is not exactly one.
QByteArray ListBytes();

// Load and show, as the program starts, then wait until the window is active.
std::unique_ptr<Form1> StartForm(Clock clock = SystemClock);

// Each character in a key press of its own, as a keyboard sends it: a character beyond the
// Basic Multilingual Plane comes as its two units in one press.
void TypeCharacters(QWidget* box, const QString& text);

template <typename Control = QWidget>
Control* Find(QWidget& window, const char* name) {
    return window.findChild<Control*>(QString::fromLatin1(name));
}

// A modal box as the user saw it.
struct SeenBox {
    QString Kind;   // "message" or "input"
    QString Title;  // as set on the box, before any platform adds to it
    QString Text;   // the message, or the input box's prompt
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    // The buttons' texts: OK, Yes, No of a message box, as it has them; OK and Cancel of an
    // input box.
    QStringList ButtonTexts;
    QString Offered;  // the text an input box opened with
    QColor Ground;    // the box's background colour
    QFont Font;
    bool Answered = false;
};

// Answers the modal boxes that the window under test shows, in order, from a timer parented to
// that window. A box it has no answer for, or that an answer left open for a few seconds, is
// recorded and closed, so that a test fails instead of hanging.
class BoxAnswerer : public QObject {
  public:
    explicit BoxAnswerer(QWidget* window);
    ~BoxAnswerer() override;

    // The next box is a message box; press `button`.
    void Press(QMessageBox::StandardButton button);
    // The next box is an input box; type `text`, any characters, and press OK.
    void Type(const QString& text);
    // The next box is an input box; press Cancel.
    void Cancel();

    const QList<SeenBox>& Seen() const { return seen_; }
    // Answers not yet given.
    int Unused() const { return static_cast<int>(answers_.size()); }

  private:
    struct Answer {
        QString Kind;
        QMessageBox::StandardButton Button = QMessageBox::NoButton;
        QString Typed;
        bool Cancel = false;
    };

    void Poll();
    bool Give(QWidget* box, const Answer& answer);

    QPointer<QTimer> poll_;
    std::deque<Answer> answers_;
    QList<SeenBox> seen_;
    QPointer<QWidget> open_;
    int pollsOpen_ = 0;
};

}  // namespace giftkeeper
