// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a real Wayland compositor (weston, headless), with the toolkit's own
// title bar: maximizing the fixed-size window from it must neither end the program nor leave
// the window at another size once it is restored. Weston drops a client whose frame in the
// maximized state does not have the maximized size.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "window_test_support.h"

namespace giftkeeper {

class WaylandTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void maximizingFromTheTitleBarKeepsTheProgramRunning() {
        // The compositor's sockets go in a private runtime folder of the test's own.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        const QString socket = QStringLiteral("giftkeeper-test");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));

        QProcess weston;
        weston.setProcessEnvironment(environment);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        const QString westonProgram = QStandardPaths::findExecutable(QStringLiteral("weston"));
        QVERIFY2(!westonProgram.isEmpty(), "weston is not installed (scripts/install-deps)");
        weston.start(
            westonProgram,
            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
             QStringLiteral("--width=1280"), QStringLiteral("--height=768"),
             QStringLiteral("--idle-time=0"), QStringLiteral("--socket=") + socket});
        QVERIFY(weston.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(runtime.path()).filePath(socket)), 20000);

        QProcess program;
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MAXIMIZE_DRIVER));
        // The driver is loaded ahead of the sanitizers' runtime in a sanitized build. The
        // Wayland client libraries and plugins keep memory to the end that the leak checker
        // reports, in code not the program's; the offscreen tests check the program's own.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        const bool finished = program.waitForFinished(60000);
        weston.terminate();
        weston.waitForFinished(10000);
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(finished, errors.constData());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 errors.constData());

        const QList<QByteArray> steps = program.readAllStandardOutput().split('\n');
        QCOMPARE(steps.size(), 4);  // and the empty rest after the last line
        const QByteArray normal = steps[0];
        QVERIFY2(normal.startsWith("normal: ") && normal.endsWith(", fixed"), normal.constData());
        const QByteArray size = normal.mid(8, normal.size() - 8 - 7);
        QVERIFY2(steps[1].startsWith("maximized: ") && steps[1].endsWith(", resizable") &&
                     !steps[1].contains(" " + size + ","),
                 steps[1].constData());
        QCOMPARE(steps[2], "restored: " + size + ", fixed");
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::WaylandTest)
#include "wayland_test.moc"
