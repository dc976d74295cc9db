// SPDX-License-Identifier: GPL-3.0-or-later
// The real program given a vCard file, as a file manager opens one with it: the window starts
// on the list of the working folder with the import's preview open; when a window already has
// that list, the later start hands the file to it and ends, and that window opens the preview.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "window_test_support.h"

namespace giftkeeper {
namespace {

const QByteArray TwoCards =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy Doe\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Di\r\nEND:VCARD\r\n";

QProcessEnvironment Environment(const QString& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OPEN_FILES_DRIVER));
    // The driver is loaded ahead of the sanitizers' runtime in a sanitized build.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    return environment;
}

bool WaitForLine(QProcess& program, const QByteArray& line, QByteArray& output) {
    QDeadlineTimer deadline(60000);
    while (!output.contains(line)) {
        if (!program.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
        output += program.readAllStandardOutput();
    }
    return true;
}

void WriteCards() {
    QFile file(QStringLiteral("cards.vcf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TwoCards);
}

const QByteArray Imported = "preview: Cy Doe|Di\ncaption: Glimmerday List Person #  1 Of  3\n";

}  // namespace

class OpenFilesTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void aFileGivenOpensThePreview() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        WriteList(NamedRecordArray("Ann"));
        WriteCards();
        QProcess program;
        program.setProcessEnvironment(Environment(runtime.path()));
        program.start(QStringLiteral(GIFTKEEPER_PROGRAM), {QStringLiteral("cards.vcf")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        const QByteArray said = program.readAllStandardOutput();
        QVERIFY2(said.endsWith(Imported), said.constData());
        QCOMPARE(ListBytes().size(), 3 * 804);
        QVERIFY(ListBytes().mid(804).startsWith("Cy Doe "));
    }

    void aLaterStartHandsItsFileToTheWindowThatHasTheList() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        WriteList(NamedRecordArray("Ann"));
        WriteCards();
        QProcess running;
        running.setProcessEnvironment(Environment(runtime.path()));
        running.start(QStringLiteral(GIFTKEEPER_PROGRAM), {});
        QByteArray runningSaid;
        QVERIFY2(WaitForLine(running, "waiting\n", runningSaid), runningSaid.constData());

        // By its absolute name, as a file manager gives it.
        QProcess later;
        later.setProcessEnvironment(Environment(runtime.path()));
        later.setWorkingDirectory(QDir::currentPath());
        later.start(QStringLiteral(GIFTKEEPER_PROGRAM),
                    {QDir::current().absoluteFilePath(QStringLiteral("cards.vcf"))});
        QVERIFY(later.waitForFinished(60000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(later.readAllStandardOutput(), QByteArray());

        QVERIFY2(WaitForLine(running, "caption: ", runningSaid), runningSaid.constData());
        QVERIFY(running.waitForFinished(60000));
        runningSaid += running.readAllStandardOutput();
        QCOMPARE(running.exitCode(), 0);
        QCOMPARE(runningSaid, "waiting\n" + Imported);
        QCOMPARE(ListBytes().size(), 3 * 804);
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::OpenFilesTest)
#include "open_files_test.moc"
