// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own translation for the user's language, so that what the toolkit itself puts on screen,
// the standard buttons of the message and input boxes and the text boxes' context menu, reads
// as elsewhere on the desktop. The program's own texts, captions, messages and the About box,
// are never translated.
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace giftkeeper {

// Loads Qt's translation ("qtbase_<language>" from Qt's translations folder) for `locale`, the
// user's by default (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), and installs it in `application`,
// which owns it. Gives the translator, or nullptr when Qt has no translation for the locale:
// the toolkit's texts then stay English.
QTranslator* InstallToolkitTranslation(QCoreApplication& application,
                                       const QLocale& locale = QLocale::system());

}  // namespace giftkeeper
