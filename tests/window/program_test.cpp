// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started in a child process as a user starts it, under a file size limit
// set in that child: New on the last record must end with the error box naming the file, not
// with the kernel's SIGXFSZ, and must leave the edit of the record on screen saved. The child
// gets SIGXFSZ at its default action, so only the program itself can keep it alive.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

#include "window_test_support.h"

namespace giftkeeper {

class ProgramTest : public ScratchFolderTest {
    Q_OBJECT

  private slots:
    void newBeyondAFileSizeLimitIsReportedAndKeepsTheSave_data() {
        QTest::addColumn<int>("room");  // bytes the limit leaves beyond the list
        QTest::newRow("no room") << 0;
        QTest::newRow("half a record") << 400;
    }

    void newBeyondAFileSizeLimitIsReportedAndKeepsTheSave() {
        QFETCH(int, room);
        WriteList(NamedRecord("Person 1"));
        const rlim_t limit = static_cast<rlim_t>(PersonRecord::StoredSize + room);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_DRIVER));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_TYPE"), QStringLiteral(" Edited"));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_CLICK"), QStringLiteral("cmdNew"));
        // The driver is loaded ahead of the sanitizers' runtime in a sanitized build.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit size{limit, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &size);
        });
        program.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QVERIFY(program.waitForFinished(60000));

        const QByteArray output = program.readAllStandardOutput();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);  // not killed by a signal
        QVERIFY(program.exitCode() != 0);
        QCOMPARE(output, QByteArray("box: Phone.Dat: File too large\n"));
        QCOMPARE(ListBytes(), NamedRecord("Person 1 Edited"));
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::ProgramTest)
#include "program_test.moc"
