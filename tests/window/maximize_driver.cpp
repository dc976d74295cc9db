// SPDX-License-Identifier: GPL-3.0-or-later
// Maximizes the real program's window and restores it, as the title bar's maximize button does
// on Wayland, for the test that runs the program under a compositor. Loaded into it with
// LD_PRELOAD, it prints the window's size and limits at each step, draws a frame in each state
// so that the compositor checks it, and then closes the window.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

QWidget* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible() &&
            widget->windowHandle() != nullptr && widget->windowHandle()->isExposed()) {
            return widget;
        }
    }
    return nullptr;
}

void Print(const char* step, const QWidget& window) {
    std::printf("%s: %dx%d, %s\n", step, window.width(), window.height(),
                window.minimumSize() == window.maximumSize() ? "fixed" : "resizable");
    std::fflush(stdout);
}

// The title bar's button toggles the maximized state of the window's QWindow.
void ToggleMaximized(QWidget& window) {
    QWindow* handle = window.windowHandle();
    handle->setWindowStates(handle->windowStates() ^ Qt::WindowMaximized);
}

enum class Step { Waiting, Maximizing, Restoring, Done };

void StartDriving() {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [] {
        static Step step = Step::Waiting;
        QWidget* window = ShownWindow();
        if (window == nullptr) {
            return;
        }
        switch (step) {
            case Step::Waiting:
                Print("normal", *window);
                step = Step::Maximizing;
                ToggleMaximized(*window);
                break;
            case Step::Maximizing:
                if (window->isMaximized()) {
                    // A frame in the maximized state: the compositor checks its size.
                    window->repaint();
                    Print("maximized", *window);
                    step = Step::Restoring;
                    QTimer::singleShot(500, window, [window] { ToggleMaximized(*window); });
                }
                break;
            case Step::Restoring:
                if (!window->isMaximized() && window->windowHandle()->windowStates() == 0) {
                    window->repaint();
                    Print("restored", *window);
                    step = Step::Done;
                    QTimer::singleShot(500, window, &QWidget::close);
                }
                break;
            case Step::Done:
                break;
        }
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
