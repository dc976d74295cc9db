// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real program from inside for the tests of files it is given to import. Loaded into
// it with LD_PRELOAD, it prints "waiting" once the window is up with no dialog open; when the
// import's preview opens, "preview: " and its rows, then presses Import; once the import is
// done and the caption shows the new count, "caption: " and the caption, and closes the window.
// It changes nothing else.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "shown_window.h"

namespace {

void Say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void StartDriving() {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [] {
        static bool waiting = false;
        static bool imported = false;
        static QString captionBefore;
        static QPointer<QWidget> answered;
        QWidget* window = ShownWindow();
        QWidget* open = QApplication::activeModalWidget();
        if (open != nullptr && open->isVisible() &&
            open->objectName() == QLatin1String("importPreview") && open != answered) {
            answered = open;
            QStringList rows;
            auto* people = open->findChild<QListWidget*>(QStringLiteral("importPeople"));
            for (int row = 0; people != nullptr && row < people->count(); ++row) {
                rows << people->item(row)->text();
            }
            Say(QStringLiteral("preview: ") + rows.join(u'|'));
            imported = true;
            captionBefore = window != nullptr ? window->windowTitle() : QString();
            if (auto* import = open->findChild<QAbstractButton*>(QStringLiteral("importButton"))) {
                QTimer::singleShot(0, import, &QAbstractButton::click);
            }
            return;
        }
        if (window == nullptr || open != nullptr) {
            return;
        }
        if (imported && window->windowTitle() != captionBefore) {
            Say(QStringLiteral("caption: ") + window->windowTitle());
            imported = false;
            QTimer::singleShot(0, window, &QWidget::close);
        } else if (!imported && !waiting && answered.isNull()) {
            waiting = true;
            Say(QStringLiteral("waiting"));
        }
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
