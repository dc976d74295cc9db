// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the first of two programs on one list, loaded into it with LD_PRELOAD. Once its window
// is shown and active, it minimizes the window and gives the focus to a window of its own, then
// prints "waiting". When the program's window is active again and no longer minimized, as a
// later start asks, it prints "forward" and closes the window, which ends the program. It
// changes nothing else of the program.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "shown_window.h"

namespace {

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void StartDriving() {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [] {
        static QWidget* elsewhere = nullptr;
        QWidget* window = ShownWindow();
        if (window == nullptr) {
            return;
        }
        if (elsewhere == nullptr) {
            if (!window->isActiveWindow()) {
                return;
            }
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
            elsewhere = new QWidget;
            elsewhere->setObjectName(QStringLiteral("Elsewhere"));
            elsewhere->show();
            elsewhere->activateWindow();
            return;
        }
        static bool waiting = false;
        if (!waiting) {
            if (QApplication::activeWindow() == elsewhere && window->isMinimized()) {
                waiting = true;
                Say("waiting");
            }
            return;
        }
        if (QApplication::activeWindow() == window && !window->isMinimized()) {
            Say("forward");
            window->close();
            delete elsewhere;
        }
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
