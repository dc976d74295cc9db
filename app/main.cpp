// Giftkeeper's entry: the application, its one window, start-up and the event loop. The list
// lives in the working directory.
#include <QApplication>

#include "window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glimmerday"));
    // No display name: Qt would append it to every title bar, and the captions and box titles
    // are the program's own exact texts. Desktops take the name "Giftkeeper" from the entry.
    QApplication::setDesktopFileName(QStringLiteral(GIFTKEEPER_APP_ID));

    giftkeeper::Form1 form;
    QObject::connect(&form, &giftkeeper::Form1::Ended, &app, &QCoreApplication::exit);
    form.Load();
    if (form.HasEnded()) {
        return form.ExitStatus();
    }
    form.show();
    app.exec();
    // The window's status, not the loop's: closing the last window also ends the loop.
    return form.ExitStatus();
}
