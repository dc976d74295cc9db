// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real program from inside, for the tests that start it as a user does. Loaded into
// it with LD_PRELOAD, it waits for the window, types GIFTKEEPER_DRIVE_TYPE into the box that
// has the focus, clicks the button named GIFTKEEPER_DRIVE_CLICK, and prints every message box
// that then opens as "box: <text>" before pressing the box's default button; with
// GIFTKEEPER_DRIVE_BUTTONS set, a line "buttons: <text> <text>..." follows, the box's buttons in
// the order they stand. With GIFTKEEPER_DRIVE_HOLD set, it leaves the boxes open. Once it has
// typed it prints "typed". It changes nothing else of the program: no signal, no setting.
#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "shown_window.h"

namespace {

void AnswerOpenBox(QPointer<QWidget>& answered) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box == answered) {
        return;
    }
    answered = box;
    std::printf("box: %s\n", box->text().toLocal8Bit().constData());
    if (qEnvironmentVariableIsSet("GIFTKEEPER_DRIVE_BUTTONS")) {
        QStringList texts;
        for (QAbstractButton* button : box->buttons()) {
            texts << button->text();
        }
        std::printf("buttons: %s\n", texts.join(u' ').toLocal8Bit().constData());
    }
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("GIFTKEEPER_DRIVE_HOLD")) {
        return;
    }
    QAbstractButton* button = box->defaultButton();
    if (button == nullptr && !box->buttons().isEmpty()) {
        button = box->buttons().front();
    }
    if (button != nullptr) {
        button->click();
    }
}

void StartDriving() {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [] {
        static bool clicked = false;
        static QPointer<QWidget> answered;
        AnswerOpenBox(answered);
        QWidget* window = ShownWindow();
        // The user types once the window is active, with the focus in its first box.
        if (clicked || window == nullptr || !window->isActiveWindow() ||
            QApplication::focusWidget() == nullptr ||
            QApplication::activeModalWidget() != nullptr) {
            return;
        }
        clicked = true;
        QTest::keyClicks(QApplication::focusWidget(),
                         QString::fromLocal8Bit(qgetenv("GIFTKEEPER_DRIVE_TYPE")));
        std::printf("typed\n");
        std::fflush(stdout);
        // Clicked from an event of its own: the boxes the click opens run in a loop of their
        // own, in which this timer, still in its handler, would never fire again.
        const QString name = QString::fromLocal8Bit(qgetenv("GIFTKEEPER_DRIVE_CLICK"));
        if (auto* button = window->findChild<QPushButton*>(name)) {
            QTimer::singleShot(0, button, &QPushButton::click);
        }
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
