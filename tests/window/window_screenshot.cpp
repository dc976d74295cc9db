// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's picture of the window: Form1 on a small sample list in a scratch folder,
// as it shows once the countdown has ticked, saved as a PNG.
//
//     QT_QPA_PLATFORM=offscreen build/tests/window/window_screenshot docs/window.png
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "window_test_support.h"

using giftkeeper::Field;

// The arguments are counted after QApplication has taken its own options out of them, so a toolkit
// option such as -platform may be given beside the output path. The exit code is 2 for a wrong
// call, 1 when the folder, the loading or the saving fails, and 0 once the picture is written.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    // Made absolute before the scratch folder becomes the working directory; a relative
    // docs/window.png would otherwise be looked for inside that folder.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    giftkeeper::ScratchFolder folder;
    if (!folder.IsReady()) {
        return 1;
    }
    giftkeeper::WriteList(giftkeeper::RecordArray({
                              {Field::Name, "Ann Lee"},
                              {Field::Age, "34"},
                              {Field::Relation, "Sister"},
                              {Field::HomePhone, "555-0142"},
                              {Field::WorkPhone, "555-0199"},
                              {Field::EMail, "ann@example.org"},
                              {Field::Comments,
                               "Loves green tea and mystery novels.\r\n"
                               "Wants a red scarf."},
                              {Field::Shirt, "M"},
                              {Field::PantsWaist, "30"},
                              {Field::PantsLength, "32"},
                              {Field::Shoes, "7"},
                              {Field::Ring, "6"},
                              {Field::Coat, "10"},
                              {Field::Hat, "S"},
                          }) +
                          giftkeeper::NamedRecordArray("Bob Lee"));

    // Load reads the list from the working directory, so the list has to be written before this.
    giftkeeper::Form1 form;
    form.Load();
    if (form.HasEnded()) {
        return 1;
    }
    form.show();
    // The shot fires only inside app.exec(), which also runs the form's own timers meanwhile. The
    // references it captures stay valid because exec() returns before main's locals go.
    QTimer::singleShot(1500, &form, [&] {
        const bool saved = form.grab().save(output);
        std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
        QCoreApplication::exit(saved ? 0 : 1);
    });
    return app.exec();
}
