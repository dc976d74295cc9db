// SPDX-License-Identifier: GPL-3.0-or-later
// For the drivers loaded into the real program: its window, once it is shown.
#pragma once

#include <QApplication>
#include <QWidget>

// The program's Form1 when it is visible; nothing before.
inline QWidget* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}
