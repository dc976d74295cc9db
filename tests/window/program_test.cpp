// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started in a child process as a user starts it, under a file size limit
// set in that child: New on the last record must end with the error box naming the file, not
// with the kernel's SIGXFSZ, and must leave the edit of the record on screen saved. The child
// gets SIGXFSZ at its default action, so only the program itself can keep it alive. And the
// standard buttons of its boxes in the language of the desktop it is started from. The user
// types at the start of the name, where the box puts the cursor. And a request to end, SIGTERM or
// SIGHUP as a shutdown or a closed terminal sends it, keeps the edit on screen.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <QDeadlineTimer>

#include <sys/resource.h>

#include <csignal>

#include "window_test_support.h"

namespace giftkeeper {

class ProgramTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void newBeyondAFileSizeLimitIsReportedAndKeepsTheSave_data() {
        QTest::addColumn<int>("room");  // bytes the limit leaves beyond the list
        QTest::newRow("no room") << 0;
        QTest::newRow("half a record") << 400;
    }

    void newBeyondAFileSizeLimitIsReportedAndKeepsTheSave() {
        QFETCH(int, room);
        WriteList(NamedRecordArray("Person 1"));
        const rlim_t limit = static_cast<rlim_t>(PersonRecord::StoredSize + room);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_DRIVER));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_TYPE"), QStringLiteral("Edited "));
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
        QCOMPARE(output, QByteArray("typed\nbox: Phone.Dat: File too large\n"));
        QCOMPARE(ListBytes(), NamedRecordArray("Edited Person 1"));
    }

    // The program is started as a user starts it, with the signals as it finds them; the test
    // sends the signal once the edit is typed, or once the box that the click opens is up.
    void aSignalToEndSavesTheRecordOnScreen_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("click");    // the button clicked after typing; empty: none
        QTest::addColumn<QByteArray>("wait");  // the line the program prints before the signal
        QTest::addColumn<int>("limit");        // a file size limit; 0: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");  // its standard error's last line
        QTest::newRow("SIGTERM") << int(SIGTERM) << "" << QByteArray("typed") << 0 << 0
                                 << QByteArray();
        QTest::newRow("SIGHUP") << int(SIGHUP) << "" << QByteArray("typed") << 0 << 0
                                << QByteArray();
        QTest::newRow("SIGTERM while Delete asks, answered No")
            << int(SIGTERM) << "cmdDelete" << QByteArray("box: Delete This Person?") << 0 << 0
            << QByteArray();
        QTest::newRow("SIGTERM and a save that fails")
            << int(SIGTERM) << "" << QByteArray("typed") << 400 << 1
            << QByteArray("giftkeeper: Phone.Dat: File too large");
    }

    void aSignalToEndSavesTheRecordOnScreen() {
        QFETCH(int, signal);
        QFETCH(QString, click);
        QFETCH(QByteArray, wait);
        QFETCH(int, limit);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        WriteList(NamedRecordArray("Person 1"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_DRIVER));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_TYPE"), QStringLiteral("Edited "));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_CLICK"), click);
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_HOLD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        program.setProcessEnvironment(environment);
        if (limit != 0) {
            program.setChildProcessModifier([limit] {
                const rlimit size{rlim_t(limit), RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &size);
            });
        }
        program.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QByteArray output;
        QDeadlineTimer deadline(60000);
        while (!output.contains(wait + '\n')) {
            QVERIFY2(program.waitForReadyRead(int(deadline.remainingTime())), output.constData());
            output += program.readAllStandardOutput();
        }
        QCOMPARE(kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(60000));

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);  // not killed by the signal
        QCOMPARE(program.exitCode(), status);
        const QList<QByteArray> errors = program.readAllStandardError().trimmed().split('\n');
        if (!error.isEmpty()) {
            QCOMPARE(errors.back(), error);
        } else {
            QCOMPARE(ListBytes(), NamedRecordArray("Edited Person 1"));
        }
    }

    // The program as a German, or a Swedish, desktop starts it: the language from LANG alone.
    void theBoxesButtonsComeInTheDesktopsLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QByteArray>("buttons");
        QTest::newRow("German") << "de_DE.UTF-8" << QByteArray("&Ja &Nein");
        QTest::newRow("Swedish, which Qt does not translate")
            << "sv_SE.UTF-8" << QByteArray("&Yes &No");
    }

    void theBoxesButtonsComeInTheDesktopsLanguage() {
        QFETCH(QString, lang);
        QFETCH(QByteArray, buttons);
        WriteList(NamedRecordArray("Ann"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("LANG"), lang);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PROGRAM_DRIVER));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_CLICK"), QStringLiteral("cmdExit"));
        environment.insert(QStringLiteral("GIFTKEEPER_DRIVE_BUTTONS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QVERIFY(program.waitForFinished(60000));

        // The default button, Yes in any language, answered the question: the program saved and
        // ended.
        QCOMPARE(program.readAllStandardOutput(),
                 "typed\nbox: Are you sure you want to Exit?\nbuttons: " + buttons + "\n");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(ListBytes(), NamedRecordArray("Ann"));
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::ProgramTest)
#include "program_test.moc"
