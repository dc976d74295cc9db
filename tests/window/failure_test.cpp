// SPDX-License-Identifier: GPL-3.0-or-later
// A list that cannot be opened or written: the window shows the system's reason in one critical
// box and the program ends with a failing status, running nothing more.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "list/file_error.h"
#include "window_test_support.h"

namespace giftkeeper {
namespace {

QString Reason(int errorNumber) {
    return QString::fromLocal8Bit(FileError("Phone.Dat", errorNumber).what());
}

// A file system with no room left, mounted in the working directory while it lives, holding an
// empty list that Phone.Dat leads to: the first record written to it fails for want of space.
class FullDisk {
  public:
    FullDisk() {
        if (mkdir("disk", 0700) != 0 || mount("tmpfs", "disk", "tmpfs", 0, "size=4k") != 0) {
            return;
        }
        mounted_ = true;
        const int list = open("disk/Phone.Dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const int filler = open("disk/filler", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        close(list);
    }
    ~FullDisk() {
        if (mounted_) {
            umount2("disk", MNT_DETACH);
        }
    }
    bool IsMounted() const { return mounted_; }

  private:
    bool mounted_ = false;
};

}  // namespace

class FailureTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void aListThatCannotBeOpenedEndsTheStart() {
        QVERIFY(QDir().mkdir(QStringLiteral("Phone.Dat")));
        Form1 form;
        BoxAnswerer user(&form);
        QSignalSpy ended(&form, &Form1::Ended);
        user.Press(QMessageBox::Ok);

        form.Load();

        QCOMPARE(user.Seen().size(), 1);
        const SeenBox& box = user.Seen().front();
        QVERIFY(box.Answered);
        QCOMPARE(box.Title, QStringLiteral("glimmerday"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QCOMPARE(box.Text, Reason(EISDIR));
        QVERIFY(form.HasEnded());
        QVERIFY(form.ExitStatus() != 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.front().front().toInt(), form.ExitStatus());
        QVERIFY(!form.isVisible());
        QVERIFY(!form.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    }

    // Phone.Dat leads to a list on a full disk: the first save point fails.
    void aWriteTheDiskRefusesEndsTheProgram_data() {
        QTest::addColumn<QString>("button");  // empty: the window closed by its frame
        QTest::addColumn<bool>("asks");       // the button asks before it saves
        QTest::newRow("New") << "cmdNew" << false;
        QTest::newRow("Exit, answered Yes") << "cmdExit" << true;
        QTest::newRow("closed by the frame") << "" << false;
    }

    void aWriteTheDiskRefusesEndsTheProgram() {
        QFETCH(QString, button);
        QFETCH(bool, asks);

        const FullDisk disk;
        if (!disk.IsMounted()) {
            QSKIP(geteuid() != 0 ? "needs root, to mount a small file system"
                                 : "cannot mount a small file system here");
        }
        QVERIFY(QFile::link(QStringLiteral("disk/Phone.Dat"), QStringLiteral("Phone.Dat")));
        const auto form = StartForm();
        QVERIFY(!form->HasEnded());
        BoxAnswerer user(form.get());
        QSignalSpy ended(form.get(), &Form1::Ended);
        if (asks) {
            user.Press(QMessageBox::Yes);
        }
        user.Press(QMessageBox::Ok);

        if (button.isEmpty()) {
            form->close();
        } else {
            QTest::mouseClick(Find<QPushButton>(*form, button.toLatin1().constData()),
                              Qt::LeftButton);
        }

        QCOMPARE(user.Seen().size(), asks ? 2 : 1);
        const SeenBox& box = user.Seen().back();
        QVERIFY(box.Answered);
        QCOMPARE(box.Title, QStringLiteral("glimmerday"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QCOMPARE(box.Text, Reason(ENOSPC));
        QVERIFY(form->HasEnded());
        QVERIFY(form->ExitStatus() != 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.front().front().toInt(), form->ExitStatus());

        // Nothing runs any more: no button, no tick.
        QVERIFY(!form->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(*form, "cmdAbout"), Qt::LeftButton);
        QCOMPARE(user.Seen().size(), asks ? 2 : 1);
        QCOMPARE(ended.count(), 1);
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::FailureTest)
#include "failure_test.moc"
