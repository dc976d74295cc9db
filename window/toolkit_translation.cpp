// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/toolkit_translation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace giftkeeper {

QTranslator* InstallToolkitTranslation(QCoreApplication& application, const QLocale& locale) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    // The window is laid out left to right with English texts; a right-to-left translation
    // (Arabic, Hebrew, Persian) would otherwise turn it and its boxes around.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    application.installTranslator(translator);
    return translator;
}

}  // namespace giftkeeper
