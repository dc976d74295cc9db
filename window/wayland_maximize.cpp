// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/wayland_maximize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace giftkeeper {

WaylandMaximize::WaylandMaximize(QWidget& window, QSize fixedSize)
    : QObject(&window), window_(window), fixedSize_(fixedSize) {
    window.installEventFilter(this);
}

// Seen before the window's own handlers, as the window would call them first.
bool WaylandMaximize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show) {
            FollowMaximize();
        } else if (event->type() == QEvent::WindowStateChange) {
            KeepFixedSizeUnlessMaximized();
        }
    }
    return QObject::eventFilter(watched, event);
}

// The window's native window exists once it is shown; the ground is painted wherever the window
// reaches.
void WaylandMaximize::FollowMaximize() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    connect(window_.windowHandle(), &QWindow::windowStateChanged, this,
            &WaylandMaximize::LiftFixedSizeToMaximize, Qt::UniqueConnection);
}

void WaylandMaximize::LiftFixedSizeToMaximize(Qt::WindowState asked) {
    if (asked == Qt::WindowMaximized) {
        window_.setMinimumSize(0, 0);
        window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// Only once the compositor has taken the window out of maximized: until then, every frame must
// keep the maximized size.
void WaylandMaximize::KeepFixedSizeUnlessMaximized() {
    if (!window_.isMaximized() && window_.minimumSize() != fixedSize_) {
        window_.setFixedSize(fixedSize_);
    }
}

}  // namespace giftkeeper
