// SPDX-License-Identifier: GPL-3.0-or-later
// Two real programs on one list. The second start brings the first one's window forward, out of
// minimized and active, and ends with status 0 without a box; where it cannot ask (no runtime
// folder, one open to others, a first program that does not listen as an older one does not,
// or one in another user's runtime folder) it says that the list is open, and the first program
// stays as it was. Neither touches the list.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "window_test_support.h"

namespace giftkeeper {
namespace {

// Whose runtime folder a program gets.
enum Runtime { Shared, None, Own };

QProcessEnvironment Environment(Runtime runtime, const QString& shared, const QString& own,
                                const char* driver) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime != None) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime == Shared ? shared : own);
    }
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(driver));
    // The driver is loaded ahead of the sanitizers' runtime in a sanitized build.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    return environment;
}

bool WaitForLine(QProcess& program, const QByteArray& line, QByteArray& output) {
    QDeadlineTimer deadline(60000);
    while (!output.contains(line + '\n')) {
        if (!program.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
        output += program.readAllStandardOutput();
    }
    return true;
}

const QByteArray AlreadyOpen =
    "box: The gift list in this folder is already open in another Giftkeeper window.\n";

}  // namespace

class ForwardTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void aSecondStartBringsTheFirstWindowForward_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("forward");
        QTest::newRow("one runtime folder") << int(Shared) << int(Shared) << 0700 << true;
        QTest::newRow("no runtime folder for the second")
            << int(Shared) << int(None) << 0700 << false;
        QTest::newRow("a first program that does not listen")
            << int(None) << int(Shared) << 0700 << false;
        QTest::newRow("runtime folder open to others")
            << int(Shared) << int(Shared) << 0755 << false;
        QTest::newRow("runtime folders of two users") << int(Shared) << int(Own) << 0700 << false;
    }

    void aSecondStartBringsTheFirstWindowForward() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, folderMode);
        QFETCH(bool, forward);
        QTemporaryDir shared;
        QTemporaryDir own;
        QVERIFY(shared.isValid() && own.isValid());
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), mode_t(folderMode)) == 0);
        const QByteArray list = NamedRecordArray("Ann") + NamedRecordArray("Bob");
        WriteList(list);

        QProcess running;
        running.setProcessEnvironment(
            Environment(Runtime(first), shared.path(), own.path(), FORWARD_DRIVER));
        running.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QByteArray runningSaid;
        QVERIFY2(WaitForLine(running, "waiting", runningSaid), runningSaid.constData());

        QProcess later;
        later.setProcessEnvironment(
            Environment(Runtime(second), shared.path(), own.path(), PROGRAM_DRIVER));
        later.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QVERIFY(later.waitForFinished(60000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(later.readAllStandardOutput(), forward ? QByteArray() : AlreadyOpen);

        if (forward) {
            QVERIFY2(WaitForLine(running, "forward", runningSaid), runningSaid.constData());
            QVERIFY(running.waitForFinished(60000));
            QCOMPARE(running.exitCode(), 0);
        } else {
            // Long enough for a request to have arrived, were one on its way.
            QTest::qWait(300);
            runningSaid += running.readAllStandardOutput();
            QCOMPARE(runningSaid, QByteArray("waiting\n"));
            running.kill();
            running.waitForFinished();
        }
        QCOMPARE(ListBytes(), list);
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::ForwardTest)
#include "forward_test.moc"
