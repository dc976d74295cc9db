// SPDX-License-Identifier: GPL-3.0-or-later
// Whole uses of the window by mouse and keyboard, the boxes answered as a user would, with the
// list's bytes checked after each: New, Next, Previous, Delete, Exit, Search, About, and closing
// the window by its frame.
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "core/about_box.h"
#include "window_test_support.h"

namespace giftkeeper {
namespace {

// Drives the main window through its commands and checks four things after each: the stored bytes,
// the caption, the focus and the boxes that opened. A test usually writes a list, starts the form,
// queues the answers for the boxes it expects, then clicks or types. The answers have to be queued
// first, because a click that opens a modal box returns only when that box is closed. Unsaved
// edits serve as markers: whether "Zed" or "Edited" reaches the file shows whether the command
// saved. Two tests deal with the boxes by timers of their own.
const QString Caption1Of2 = QStringLiteral("Glimmerday List Person #  1 Of  2");
const QString Caption2Of2 = QStringLiteral("Glimmerday List Person #  2 Of  2");
const QString Caption2Of3 = QStringLiteral("Glimmerday List Person #  2 Of  3");

void Click(Form1& form, const char* button) {
    QTest::mouseClick(Find<QPushButton>(form, button), Qt::LeftButton);
}

// Types over whatever the box holds, as a user who selects it all first.
void TypeOver(Form1& form, const char* box, const QString& text) {
    // Selecting everything makes the first key replace the old text. An empty `text` sends no key,
    // so it would leave the box as it was. Only one-line boxes can be named here, since the lookup
    // is for a QLineEdit.
    auto* line = Find<QLineEdit>(form, box);
    line->selectAll();
    QTest::keyClicks(line, text);
}

// Reads the text through the form's own accessor, not from the widget, so it is given a Field
// where TypeOver is given a box name.
QString Shown(const Form1& form, Field field) {
    return QString::fromStdU16String(form.FieldText(field));
}

// How many files this process holds open that no longer have a name: a list a Delete replaced.
int OpenFilesWithoutAName() {
    // Linux shows each open descriptor as a link in /proc/self/fd and adds " (deleted)" to the
    // target once the file's name is gone. Any such file counts, not only a list, so an exact
    // comparison relies on the process holding no other.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The error code keeps a descriptor that cannot be read as a link from throwing; such an
        // entry is skipped.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.ends_with(" (deleted)")) {
            ++count;
        }
    }
    return count;
}

// Goes through AllFields, so one field with text left in it is enough for false.
bool AllBoxesEmpty(const Form1& form) {
    for (Field field : AllFields) {
        if (!form.FieldText(field).empty()) {
            return false;
        }
    }
    return true;
}

// The control of the window that has the keyboard focus, or gets it when the window is active
// again after a box.
QString FocusName(const Form1& form) {
    // QWidget::focusWidget() remembers the window's focus child even while the window is inactive,
    // which is why this works right after a box has closed. With no such child the result is an
    // empty string, and the comparison fails instead of reading through null.
    return form.focusWidget() ? form.focusWidget()->objectName() : QString();
}

// Presses `key` in the next modal box, at the control that has the focus there, as the user
// does at the keyboard. A box the key leaves open is closed after a few seconds.
void PressInNextBox(QWidget* window, Qt::Key key) {
    // Call this before the action that opens the box: the timer then fires inside the box's own
    // event loop, while the caller may still be blocked in the click. The window owns the timer,
    // so it is also freed if no box ever comes.
    auto* poll = new QTimer(window);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, key] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A box that is modal but not yet active, or has no focused control, would not take the
        // key as it does from a user, so the poll tries again 10 ms later.
        if (box == nullptr || !box->isActiveWindow() || box->focusWidget() == nullptr) {
            return;
        }
        // One call serves one box. Stopping first keeps the poll from sending the key again, and
        // deleteLater is needed because deleting the timer here would destroy the lambda while it
        // runs.
        poll->stop();
        poll->deleteLater();
        // With the box as context, the call is dropped if the box is destroyed before the 3
        // seconds are over.
        QTimer::singleShot(3000, box, &QDialog::reject);
        QTest::keyClick(box->focusWidget(), key);
    });
    poll->start();
}

}  // namespace

// Each slot builds its own list and form and shares no members with the others. The form is
// declared before the BoxAnswerer and the signal spies that point to it, so it is destroyed after
// them.
class FlowsTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    // Starting on a fresh list writes nothing: the caption already says 1 of 1 while the file
    // holds no bytes. New then stores two records at once, the one typed and a blank one, and
    // moves to the blank one.
    void newOnAFreshListSavesTheRecordOnScreenAndAddsABlankOne() {
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QCOMPARE(ListBytes(), QByteArray());
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  1"));

        QTest::keyClicks(Find(*form, "txtName"), QStringLiteral("Ann"));
        QTest::keyClicks(Find(*form, "txtComments"), QStringLiteral("likes tea"));
        Click(*form, "cmdNew");

        QCOMPARE(ListBytes(), RecordArray({{Field::Name, "Ann"}, {Field::Comments, "likes tea"}}) +
                                  RecordArray());
        QCOMPARE(form->windowTitle(), Caption2Of2);
        QVERIFY(AllBoxesEmpty(*form));
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));
        QVERIFY(user.Seen().isEmpty());
    }

    void nextAndPreviousSaveTheRecordOnScreenThenMove() {
        WriteList(NumberedRecordsArray(3));
        const auto form = StartForm();
        BoxAnswerer user(form.get());

        TypeOver(*form, "txtName", QStringLiteral("Zed"));
        Click(*form, "cmdNext");
        // A stored record takes 804 bytes, so mid(804) drops the first of the three and leaves
        // Person 2 and Person 3 as they were. Only the record that was on screen may differ.
        QCOMPARE(ListBytes(), NamedRecordArray("Zed") + NumberedRecordsArray(3).mid(804));
        QCOMPARE(form->windowTitle(), Caption2Of3);
        QCOMPARE(Shown(*form, Field::Name), QStringLiteral("Person 2"));
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));

        TypeOver(*form, "txtRing", QStringLiteral("7"));
        Click(*form, "cmdPrevious");
        // The ring size went in while record 2 was on screen, so Previous has to write it there
        // before it loads record 1. Reading "Zed" back then shows that the earlier save by Next is
        // what gets loaded.
        QCOMPARE(ListBytes(), NamedRecordArray("Zed") +
                                  RecordArray({{Field::Name, "Person 2"}, {Field::Ring, "7"}}) +
                                  NamedRecordArray("Person 3"));
        QCOMPARE(Shown(*form, Field::Name), QStringLiteral("Zed"));
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));
        QVERIFY(user.Seen().isEmpty());
    }

    // A list of one record is at both ends from the start. In the rows with three records the end
    // is reached by moving: two Nexts lead to 3 of 3, so the third is refused, and Next then
    // Previous leads back to 1 of 3.
    void atEitherEndTheBoxSaysSoAndNothingIsSaved_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("before");  // buttons clicked first
        QTest::addColumn<QString>("press");       // a button, or an access key
        QTest::addColumn<QString>("message");

        const QString end = QStringLiteral("End Of File!");
        const QString beginning = QStringLiteral("Beginning Of File!");
        QTest::newRow("Next of one") << 1 << QStringList() << "cmdNext" << end;
        QTest::newRow("Previous of one") << 1 << QStringList() << "cmdPrevious" << beginning;
        QTest::newRow("Next at the last")
            << 3 << QStringList{"cmdNext", "cmdNext"} << "cmdNext" << end;
        QTest::newRow("Alt+P at the first")
            << 3 << QStringList{"cmdNext", "cmdPrevious"} << "Alt+P" << beginning;
    }

    void atEitherEndTheBoxSaysSoAndNothingIsSaved() {
        QFETCH(int, records);
        QFETCH(QStringList, before);
        QFETCH(QString, press);
        QFETCH(QString, message);

        WriteList(NumberedRecordsArray(records));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        for (const QString& button : before) {
            Click(*form, button.toLatin1().constData());
        }
        // Taken after the opening moves, so the later comparison shows that the refused command
        // did not change the position.
        const QString caption = form->windowTitle();
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        user.Press(QMessageBox::Ok);

        // For an access key only the last character counts: "Alt+P" sends P with Alt to the window
        // itself, not to a button.
        if (press.startsWith("Alt+")) {
            QTest::keyClick(form.get(), press.back().toLatin1(), Qt::AltModifier);
        } else {
            Click(*form, press.toLatin1().constData());
        }
        // An access key may click its button only after keyClick has returned, so the box is
        // waited for.
        QTRY_COMPARE(user.Seen().size(), 1);

        const SeenBox& box = user.Seen().front();
        QVERIFY(box.Answered);
        QCOMPARE(box.Kind, QStringLiteral("message"));
        QCOMPARE(box.Title, QStringLiteral("glimmerday"));
        QCOMPARE(box.Text, message);
        QCOMPARE(box.Icon, QMessageBox::Warning);
        QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The name was edited before the refused move, so unchanged bytes mean that nothing was
        // saved, while the edit is still on screen.
        QCOMPARE(ListBytes(), NumberedRecordsArray(records));
        QCOMPARE(Shown(*form, Field::Name), QStringLiteral("Edited"));
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");

        const QByteArray three = NumberedRecordsArray(3);
        // The edit is made on record 2 of 3. Yes drops that record without saving it, so the old
        // third record becomes 2 of 2. No leaves the file alone too, and "Edited" stays on screen
        // at 2 of 3.
        QTest::newRow("Yes removes the record, edits and all")
            << int(QMessageBox::Yes) << NamedRecordArray("Person 1") + NamedRecordArray("Person 3")
            << Caption2Of2 << "Person 3";
        QTest::newRow("No keeps the list and the edits")
            << int(QMessageBox::No) << three << Caption2Of3 << "Edited";
    }

    void deleteAsksFirst() {
        QFETCH(int, answer);
        QFETCH(QByteArray, list);
        QFETCH(QString, caption);
        QFETCH(QString, name);

        WriteList(NumberedRecordsArray(3));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        Click(*form, "cmdNext");
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        user.Press(QMessageBox::StandardButton(answer));

        QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(user.Seen().size(), 1);

        const SeenBox& box = user.Seen().front();
        QVERIFY(box.Answered);
        QCOMPARE(box.Title, QStringLiteral("glimmerday"));
        QCOMPARE(box.Text, QStringLiteral("Delete This Person?"));
        QCOMPARE(box.Icon, QMessageBox::NoIcon);
        QCOMPARE(box.Buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ListBytes(), list);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(Shown(*form, Field::Name), name);
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));
    }

    void deleteOfTheOnlyRecordLeavesOneBlank() {
        WriteList(NamedRecordArray("Ann"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        user.Press(QMessageBox::Yes);
        Click(*form, "cmdDelete");
        QCOMPARE(user.Seen().size(), 1);
        // Removing the last record leaves an empty file, not a stored blank one; the blank record
        // exists only on screen, as on a fresh list.
        QCOMPARE(ListBytes(), QByteArray());
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  1"));
        QVERIFY(AllBoxesEmpty(*form));
    }

    // The last close of the replaced list frees its blocks, which takes a while on a long list;
    // the window shows the new record first and closes the old list after.
    void deleteClosesTheReplacedListOnlyAfterShowingTheNewRecord() {
        WriteList(NumberedRecordsArray(3));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        user.Press(QMessageBox::Yes);
        Click(*form, "cmdDelete");
        QCOMPARE(form->windowTitle(), Caption1Of2);
        // Holds only while no event has run since the click: the old file is still open here. The
        // wait on the next line runs the event loop, and that is when the form closes it. Anything
        // put in between that handles events could break this check.
        QCOMPARE(OpenFilesWithoutAName(), 1);
        QTRY_COMPARE(OpenFilesWithoutAName(), 0);
    }

    void exitYesSavesAndEndsAtOnce() {
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QSignalSpy ended(form.get(), &Form1::Ended);
        TypeOver(*form, "txtName", QStringLiteral("Zed"));
        user.Press(QMessageBox::Yes);

        Click(*form, "cmdExit");

        QCOMPARE(user.Seen().size(), 1);
        const SeenBox& box = user.Seen().front();
        QCOMPARE(box.Title, QStringLiteral("The Giftkeeper!"));
        QCOMPARE(box.Text, QStringLiteral("Are you sure you want to Exit?"));
        QCOMPARE(box.Icon, QMessageBox::Question);
        QCOMPARE(box.Buttons, QMessageBox::Yes | QMessageBox::No);
        const QByteArray saved = NamedRecordArray("Zed") + NamedRecordArray("Person 2");
        QCOMPARE(ListBytes(), saved);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.front().front().toInt(), 0);
        QVERIFY(form->HasEnded());
        QCOMPARE(form->ExitStatus(), 0);
        QVERIFY(!form->isVisible());

        // No further event runs: neither a button nor the timer.
        QVERIFY(!form->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        // A fresh edit makes a late save visible in the bytes. Next would store "Later" in record
        // 1, and Previous, being at the first record, would open a box and raise the count of
        // boxes seen.
        TypeOver(*form, "txtName", QStringLiteral("Later"));
        Click(*form, "cmdNext");
        Click(*form, "cmdPrevious");
        QCOMPARE(ListBytes(), saved);
        QCOMPARE(user.Seen().size(), 1);
        QCOMPARE(ended.count(), 1);
    }

    void exitNoChangesNothing() {
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QSignalSpy ended(form.get(), &Form1::Ended);
        TypeOver(*form, "txtName", QStringLiteral("Zed"));
        user.Press(QMessageBox::No);

        Click(*form, "cmdExit");

        QCOMPARE(user.Seen().size(), 1);
        QCOMPARE(ListBytes(), NumberedRecordsArray(2));
        QCOMPARE(Shown(*form, Field::Name), QStringLiteral("Zed"));
        // After No the focus stays on the button, unlike a refused Delete, which puts it in the
        // name box.
        QCOMPARE(FocusName(*form), QStringLiteral("cmdExit"));
        QCOMPARE(ended.count(), 0);
        QVERIFY(!form->HasEnded());
        QVERIFY(form->isVisible());
    }

    // Enter, and the keypad's Enter, click the button that has the focus, as Space does.
    void enterOnAFocusedButtonClicksIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }

    void enterOnAFocusedButtonClicksIt() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        auto* next = Find<QPushButton>(*form, "cmdNext");
        next->setFocus();
        // The key and modifiers travel through the test table as int and are cast back here. The
        // keypad's Enter is a different key code and comes with the keypad modifier, so it needs a
        // row of its own.
        QTest::keyClick(next, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(form->windowTitle(), Caption2Of2);
        QCOMPARE(FocusName(*form), QStringLiteral("txtName"));
        QVERIFY(user.Seen().isEmpty());
    }

    // In the boxes, Enter presses the default button and Escape answers No.
    void theBoxesKeepEnterAndEscape() {
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        QSignalSpy ended(form.get(), &Form1::Ended);
        auto* exit = Find<QPushButton>(*form, "cmdExit");

        PressInNextBox(form.get(), Qt::Key_Escape);
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
        // The key may click the button a little later, so the wait is for both signs that it is
        // over: no box open and the button no longer held down. The further 200 ms give a wrong
        // ending time to show before the count is checked.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr && !exit->isDown());
        QTest::qWait(200);
        QCOMPARE(ended.count(), 0);

        PressInNextBox(form.get(), Qt::Key_Return);
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
        // Return is sent to whichever control has the focus in the box, and the program ending
        // shows that this answered Yes. Nothing was edited, so the save writes the same bytes
        // again.
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ListBytes(), NumberedRecordsArray(2));
    }

    // Closing by the frame asks nothing and keeps the edit on screen, as Next would.
    void closingTheWindowSavesTheRecordOnScreenWithoutAsking() {
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QSignalSpy ended(form.get(), &Form1::Ended);
        TypeOver(*form, "txtRelation", QStringLiteral("Big sister"));

        // close() returns true only if the window accepted the close, and by then the save and the
        // Ended signal have already happened, so nothing is waited for.
        QVERIFY(form->close());

        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.front().front().toInt(), 0);
        QVERIFY(user.Seen().isEmpty());
        QCOMPARE(ListBytes(),
                 RecordArray({{Field::Name, "Person 1"}, {Field::Relation, "Big sister"}}) +
                     NumberedRecordsArray(2).mid(PersonRecord::StoredSize));
    }

    // A close while a command's box is open answers the box No or Cancel, lets the command end,
    // then saves the record on screen and ends.
    void closingWhileABoxIsOpenAnswersItAndSaves_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");  // the text of the box open when the close comes
        QTest::newRow("Delete") << "cmdDelete"
                                << "Delete This Person?";
        QTest::newRow("Exit") << "cmdExit"
                              << "Are you sure you want to Exit?";
        QTest::newRow("Search") << "cmdSearch"
                                << "Search for:";
    }

    void closingWhileABoxIsOpenAnswersItAndSaves() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        QSignalSpy ended(form.get(), &Form1::Ended);
        TypeOver(*form, "txtName", QStringLiteral("Zed"));

        // The window manager's close, as the box waits for an answer.
        QString open;
        // This timer is on the stack but has the form as parent. Declared after the form, it is
        // destroyed first and leaves the parent's list of children; the other way round, the form
        // would delete an object it must not.
        QTimer closer(form.get());
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, form.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The close is sent once: as soon as `open` holds the box's text, later ticks do
            // nothing. The text is taken before close(), which makes the box go away. No
            // BoxAnswerer exists in this test, so only the close can answer.
            if (modal == nullptr || !modal->isVisible() || !open.isEmpty()) {
                return;
            }
            if (auto* message = qobject_cast<QMessageBox*>(modal)) {
                open = message->text();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                open = input->labelText();
            }
            form->close();
        });
        closer.start();
        // Started from the event loop, so the box opens while the test is already in the wait
        // below.
        QTimer::singleShot(0, Find<QPushButton>(*form, button.toLatin1().constData()),
                           &QPushButton::click);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(open, box);
        QCOMPARE(ended.front().front().toInt(), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // "Zed" in record 1 shows the save at the end, and Person 2 still following it shows that
        // Delete was answered No.
        QCOMPARE(ListBytes(),
                 NamedRecordArray("Zed") + NumberedRecordsArray(2).mid(PersonRecord::StoredSize));
    }

    void searchAsksForANameAndMovesToIt_data() {
        QTest::addColumn<QString>("typed");  // null: Cancel
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("notFound");  // the second box's text; empty: none
        QTest::addColumn<QString>("focus");

        // The stored name has spaces around it and mixed case, and "ann smith" finds it, so the
        // stored side is trimmed and case is ignored. The typed side is not trimmed: " ann smith"
        // fails, and its message has two spaces after "Name", one of them typed.
        const QByteArray stored = NamedRecordArray("Bob") + NamedRecordArray("  aNn SMith  ");
        // Age 42 is an unsaved edit on the first record. It reaches the file only when the search
        // finds a name and moves; a failed or cancelled search leaves the stored bytes alone.
        const QByteArray savedFirst = RecordArray({{Field::Name, "Bob"}, {Field::Age, "42"}}) +
                                      NamedRecordArray("  aNn SMith  ");
        QTest::newRow("found, saving the record on screen")
            << "ann smith" << savedFirst << Caption2Of2 << QString() << "cmdSearch";
        QTest::newRow("not found") << "zed" << stored << Caption1Of2 << "Name ZED not found!"
                                   << "txtName";
        QTest::newRow("a space around the name: not found")
            << " ann smith" << stored << Caption1Of2 << "Name  ANN SMITH not found!"
            << "txtName";
        QTest::newRow("cancelled") << QString() << stored << Caption1Of2 << QString() << "txtName";
    }

    void searchAsksForANameAndMovesToIt() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, list);
        QFETCH(QString, caption);
        QFETCH(QString, notFound);
        QFETCH(QString, focus);

        WriteList(NamedRecordArray("Bob") + NamedRecordArray("  aNn SMith  "));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QTest::keyClicks(Find(*form, "txtAge"), QStringLiteral("42"));
        // A null string stands for Cancel. An empty but non-null one would be typed and accepted,
        // so the test is isNull and not isEmpty.
        if (typed.isNull()) {
            user.Cancel();
        } else {
            user.Type(typed);
        }
        if (!notFound.isEmpty()) {
            user.Press(QMessageBox::Ok);
        }

        Click(*form, "cmdSearch");

        QCOMPARE(user.Seen().size(), notFound.isEmpty() ? 1 : 2);
        const SeenBox& input = user.Seen().front();
        QCOMPARE(input.Kind, QStringLiteral("input"));
        QCOMPARE(input.Title, QStringLiteral("Search"));
        QCOMPARE(input.Text, QStringLiteral("Search for:"));
        QCOMPARE(input.Offered, QString());
        if (!notFound.isEmpty()) {
            const SeenBox& message = user.Seen().back();
            QCOMPARE(message.Title, QStringLiteral("glimmerday"));
            QCOMPARE(message.Text, notFound);
            QCOMPARE(message.Icon, QMessageBox::NoIcon);
            QCOMPARE(message.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(ListBytes(), list);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(FocusName(*form), focus);
        // No queued answer may be left over, which would mean that an expected box never came.
        QCOMPARE(user.Unused(), 0);
    }

    void aboutShowsTheCreditsAndChangesNothing() {
        WriteList(NamedRecordArray("Ann"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        user.Press(QMessageBox::Ok);

        Click(*form, "cmdAbout");

        QCOMPARE(user.Seen().size(), 1);
        const SeenBox& box = user.Seen().front();
        QVERIFY(box.Answered);
        QCOMPARE(box.Title, QStringLiteral("About the Giftkeeper"));
        QCOMPARE(box.Icon, QMessageBox::Information);
        QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        const QStringList lines = box.Text.split(u'\n');
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[5], QStringLiteral("<<>>").repeated(15));
        // The text is kept with CR LF and the box shows LF, so the line breaks are made alike
        // before comparing. The split above relies on the same LF.
        QCOMPARE(box.Text, QString::fromStdU16String(AboutText()).replace("\r\n", "\n"));
        // The window's red and its round hand stay on the window.
        QCOMPARE(box.Ground, QApplication::palette().color(QPalette::Window));
        QCOMPARE(box.Font, QApplication::font());

        QCOMPARE(ListBytes(), NamedRecordArray("Ann"));
        QCOMPARE(Shown(*form, Field::Name), QStringLiteral("Edited"));
        QCOMPARE(FocusName(*form), QStringLiteral("cmdAbout"));
    }

    // The list keeps a line break of the comments as CR LF, the two characters it always had.
    void commentsKeepTheirLineBreaksAsCrLf() {
        WriteList(RecordArray({{Field::Comments, "line one\r\nline two"}}) + NamedRecordArray("B"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        auto* comments = Find<QPlainTextEdit>(*form, "txtComments");
        // CR LF has to load as one break: two blocks here, where a break for each of the two
        // characters would give three.
        QCOMPARE(comments->blockCount(), 2);

        Click(*form, "cmdNext");
        QCOMPARE(ListBytes(),
                 RecordArray({{Field::Comments, "line one\r\nline two"}}) + NamedRecordArray("B"));

        Click(*form, "cmdPrevious");
        // Return at the end adds one break in the box, which has to be stored as the two bytes CR
        // LF before "three", while the existing break stays as it was.
        comments->moveCursor(QTextCursor::End);
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("three"));
        Click(*form, "cmdNext");
        QCOMPARE(ListBytes(), RecordArray({{Field::Comments, "line one\r\nline two\r\nthree"}}) +
                                  NamedRecordArray("B"));
        QVERIFY(user.Seen().isEmpty());
    }

    // Every byte value, lone CR and LF and NUL among them, comes back out of the boxes as it
    // went in, so saving a record that nobody changed rewrites the same bytes.
    void everyByteValueInEveryFieldSurvivesAnUnchangedSave() {
        QByteArray list;
        for (int record = 0; record < 256; ++record) {
            // No space at a field's edge, where showing the field would drop it.
            QByteArray stored(804, 'x');
            for (Field field : AllFields) {
                const auto [width, offset] = LayoutOf(field);
                // The first and last byte of each field keep their 'x'. In a field of width 3 only
                // index 1 changes, and the 256 records give it each value once: record 0 stores 1
                // there, record 255 stores 0. Values rise by one along a field, so CR is followed
                // by 14 and never by LF, which keeps both of them lone.
                for (int index = 1; index < width - 1; ++index) {
                    stored[offset + index] = static_cast<char>((record + index) % 256);
                }
            }
            list += stored;
        }
        WriteList(list);
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        // 255 Nexts save records 1 to 255 and stop at the last; one more would open the "End Of
        // File!" box. The first Previous then saves record 256, so each record has been written
        // back at least once.
        for (int step = 0; step < 255; ++step) {
            Click(*form, "cmdNext");
        }
        for (int step = 0; step < 255; ++step) {
            Click(*form, "cmdPrevious");
        }
        QCOMPARE(ListBytes(), list);
        QVERIFY(user.Seen().isEmpty());
    }
};

}  // namespace giftkeeper

// Supplies main(), which creates the QApplication and runs the private slots, those with a _data
// partner once for each row. The .moc include that follows is needed because a class with Q_OBJECT
// is defined in a .cpp file.
QTEST_MAIN(giftkeeper::FlowsTest)
#include "flows_test.moc"
