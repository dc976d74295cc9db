// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <string_view>
#include <vector>

#include "support/records.h"

namespace giftkeeper {

namespace {

// The view borrows the array's bytes, so the array must outlive it. The size is passed along so
// that a zero byte does not end the text early.
std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QByteArray RecordArray(std::initializer_list<std::pair<Field, QByteArray>> fields) {
    std::vector<std::pair<Field, std::string_view>> views;
    for (const auto& [field, bytes] : fields) {
        views.emplace_back(field, View(bytes));
    }
    return QByteArray::fromStdString(Record(views));
}

QByteArray NamedRecordArray(const QByteArray& name) {
    return QByteArray::fromStdString(NamedRecord(View(name)));
}

QByteArray NumberedRecordsArray(int count) {
    return QByteArray::fromStdString(NumberedRecords(count));
}

// Truncating keeps the tail of a longer earlier list from staying behind the new bytes.
void WriteList(const QByteArray& bytes) {
    QFile file(QStringLiteral("Phone.Dat"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

// The name filter ignores letter case, so a list saved as PHONE.DAT is found as well as the
// Phone.Dat that WriteList makes. If both exist, two names match and the result is null, as it is
// when the file cannot be opened.
QByteArray ListBytes() {
    const QStringList names =
        QDir().entryList({QStringLiteral("phone.dat")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (names.size() != 1) {
        return QByteArray();
    }
    QFile file(names.front());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A form that ended while loading is returned without being shown, so a test can still ask it
// HasEnded. The result of the wait is dropped: a window that never becomes active does not fail
// here.
std::unique_ptr<Form1> StartForm(Clock clock) {
    auto form = std::make_unique<Form1>(std::move(clock));
    form->Load();
    if (!form->HasEnded()) {
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
    }
    return form;
}

void TypeCharacters(QWidget* box, const QString& text) {
    for (qsizetype index = 0; index < text.size(); ++index) {
        // For "a" followed by an emoji, three units in all, index 0 sends one unit and index 1
        // sends two; the extra step below then moves past the low surrogate. A high surrogate at
        // the very end goes alone.
        const qsizetype units = text[index].isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(index, units),
                            Qt::NoModifier);
        index += units - 1;
    }
}

// A modal box runs an event loop of its own while the test's call is blocked in it, and the timer
// keeps firing there; that is how a box gets answered at all.
BoxAnswerer::BoxAnswerer(QWidget* window) : poll_(new QTimer(window)) {
    poll_->setInterval(10);
    connect(poll_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    poll_->start();
}

// The timer belongs to the window and may have gone with it, in which case the guarded pointer is
// null.
BoxAnswerer::~BoxAnswerer() {
    if (poll_) {
        poll_->stop();
    }
}

// The kind must be spelled exactly as Poll spells it for a box on screen, since the two strings
// are compared.
void BoxAnswerer::Press(QMessageBox::StandardButton button) {
    answers_.push_back({QStringLiteral("message"), button, {}, false});
}

void BoxAnswerer::Type(const QString& text) {
    answers_.push_back({QStringLiteral("input"), QMessageBox::NoButton, text, false});
}

void BoxAnswerer::Cancel() {
    answers_.push_back({QStringLiteral("input"), QMessageBox::NoButton, {}, true});
}

// Handles a box in two stages: the first tick that sees it records and answers it, and later ticks
// only count how long it stays open.
void BoxAnswerer::Poll() {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    // The guarded pointer turns null when the box is destroyed, so a new box that happens to get
    // the same address is not taken for the old one.
    if (box == open_) {
        // An answer that did not close the box: after about three seconds, close it anyway.
        if (++pollsOpen_ > 300) {
            seen_.back().Answered = false;
            qobject_cast<QDialog*>(box)->reject();
        }
        return;
    }
    open_ = box;
    pollsOpen_ = 0;

    SeenBox seen;
    seen.Title = box->windowTitle();
    seen.Ground = box->palette().color(QPalette::Window);
    seen.Font = box->font();
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        seen.Kind = QStringLiteral("message");
        seen.Text = message->text();
        seen.Icon = message->icon();
        seen.Buttons = message->standardButtons();
        for (QMessageBox::StandardButton button :
             {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No}) {
            if (QAbstractButton* shown = message->button(button)) {
                seen.ButtonTexts << shown->text();
            }
        }
    } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
        seen.Kind = QStringLiteral("input");
        seen.Text = input->labelText();
        seen.Offered = input->textValue();
        if (auto* buttons = input->findChild<QDialogButtonBox*>()) {
            for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
                if (QAbstractButton* shown = buttons->button(button)) {
                    seen.ButtonTexts << shown->text();
                }
            }
        }
    }
    // Only the front answer is compared, which keeps the order strict. With Type queued and a
    // message box on screen, the box is recorded as unanswered and rejected, and the answer stays
    // in the queue, so Unused still returns 1. A box of neither kind has an empty Kind and matches
    // nothing.
    const bool expected = !answers_.empty() && answers_.front().Kind == seen.Kind;
    seen.Answered = expected;
    // Recorded before Give acts, so the entry holds the box as it opened, and so that the failure
    // path below has an entry to mark.
    seen_.append(seen);
    if (!expected) {
        qobject_cast<QDialog*>(box)->reject();
        return;
    }
    // Copied, because pop_front destroys the element.
    const Answer answer = answers_.front();
    answers_.pop_front();
    // False means a needed control was missing; the answer is used up all the same.
    if (!Give(box, answer)) {
        seen_.back().Answered = false;
        qobject_cast<QDialog*>(box)->reject();
    }
}

// Answers as a user does: types into the box and clicks its button.
bool BoxAnswerer::Give(QWidget* box, const Answer& answer) {
    QAbstractButton* button = nullptr;
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        button = message->button(answer.Button);
    } else {
        auto* buttons = box->findChild<QDialogButtonBox*>();
        auto* line = box->findChild<QLineEdit*>();
        if (buttons == nullptr || line == nullptr) {
            return false;
        }
        if (!answer.Cancel) {
            TypeCharacters(line, answer.Typed);
        }
        // On Cancel nothing was typed, so the box closes with its offered text untouched.
        button = buttons->button(answer.Cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok);
    }
    // A message box has no such button when the test asked for one it does not show, for example
    // Yes on a box with only OK.
    if (button == nullptr) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

}  // namespace giftkeeper
