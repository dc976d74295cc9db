// SPDX-License-Identifier: GPL-3.0-or-later
// Print, Import, Export and Undo the last import on the real window, offscreen: the context
// menu by mouse and keyboard, the print dialog to a PDF, the file dialogs and the import's
// preview answered as a user would, a file dropped on a text box, with the list's bytes checked
// after each.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <deque>
#include <functional>

#include "window_test_support.h"

namespace giftkeeper {
namespace {

// Runs the window's commands and reads the list's bytes back afterwards. A modal dialog runs an
// event loop of its own, so a test first queues its answers in a DialogScript, whose timer also
// fires inside such loops, then starts the command and waits until the script is done. The answers
// are callables that get the open widget, made by helpers or written in place; what they saw goes
// out through pointers or references to the test's variables. A record takes 804 bytes, so results
// are checked by cutting the list at multiples of that.
const QByteArray TwoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy Doe\r\nTEL;TYPE=HOME:555 1234\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Di\r\nEMAIL:di@example.org\r\nEND:VCARD\r\n";

// QVERIFY returns from this helper only: when the file cannot be opened the test is marked failed,
// but its caller runs on.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty bytes as an empty one.
QByteArray FileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full path, so the file dialogs find the file whatever folder they open in.
QString Absolute(const QString& name) {
    return QDir::current().absoluteFilePath(name);
}

// The dialogs and menus the window opens, answered in order from a timer parented to the
// window, as a user answers them: each step waits for a new modal dialog or popup menu of its
// kind and acts on it. One that no step expects, or that stays open, is closed after a while,
// and the script then is not done.
class DialogScript : public QObject {
  public:
    using Act = std::function<void(QWidget*)>;

    explicit DialogScript(QWidget* window) : poll_(new QTimer(window)) {
        // The time limit in Poll counts ticks, so a change of this interval changes that limit as
        // well.
        poll_->setInterval(10);
        connect(poll_, &QTimer::timeout, this, &DialogScript::Poll);
        poll_->start();
    }
    ~DialogScript() override {
        // Null when the window was destroyed first and took the timer, its child, along. Otherwise
        // the timer outlives the script and would tick on for nothing.
        if (poll_) {
            poll_->stop();
        }
    }

    // The next dialog or menu is of class `kind`; `act` answers it.
    DialogScript& Then(const char* kind, Act act) {
        // Only the pointer to `kind` is kept, so the text has to outlive the step, as a string
        // literal does.
        steps_.push_back({kind, std::move(act)});
        // Returned for chaining. A script that is done takes further steps too, as the undo test
        // adds one for its second command.
        return *this;
    }

    // A step counts as done when Poll takes it up, before its answer has run. An unexpected widget
    // stays noted for good, so a single one keeps this false and the waiting test fails with
    // Report's text.
    bool Done() const { return steps_.empty() && unexpected_.isEmpty(); }
    QString Report() const {
        return QStringLiteral("%1 step(s) left; unexpected: %2")
            .arg(steps_.size())
            .arg(unexpected_.join(QStringLiteral(", ")));
    }

  private:
    struct Step {
        const char* Kind;
        Act Answer;
    };

    // A tick finds nothing open, the widget it saw last, whose ticks it counts, or a new one,
    // which must match the step at the front of the queue.
    void Poll() {
        // A popup is asked for first: a menu over a dialog is what takes the user's input.
        QWidget* open = QApplication::activePopupWidget();
        if (open == nullptr) {
            open = QApplication::activeModalWidget();
        }
        // One that is not visible yet is not noted in last_, so a later tick still sees it as new.
        if (open == nullptr || !open->isVisible()) {
            return;
        }
        // last_ turns null when its widget is destroyed, so a new dialog at the same address is
        // not mistaken for the old one. The same object hidden and shown again, with no other in
        // between, does count as the old one.
        if (open == last_) {
            // The count runs on past the limit, so a widget that stays up in spite of Close is
            // noted and closed again on each further tick.
            if (++pollsOpen_ > 500) {  // about five seconds
                unexpected_ << QStringLiteral("%1 left open").arg(open->metaObject()->className());
                Close(open);
            }
            return;
        }
        last_ = open;
        pollsOpen_ = 0;
        // inherits compares names along the chain of base classes, so a step for "QDialog" would
        // also match a QMessageBox; a class in a namespace needs its full name. On a mismatch the
        // step stays queued for a dialog that may still come.
        if (steps_.empty() || !open->inherits(steps_.front().Kind)) {
            unexpected_ << QString::fromLatin1(open->metaObject()->className());
            Close(open);
            return;
        }
        // Copied and taken off the queue before the answer runs, so that a dialog opened by the
        // answer meets the next step. With `open` as the timer's context, the answer is dropped if
        // the widget is gone by then.
        const Step step = steps_.front();
        steps_.pop_front();
        // From an event of its own: a dialog that the answer opens runs a loop of its own, in
        // which this timer, still in its handler, would never fire again.
        QTimer::singleShot(0, open, [open, answer = step.Answer] { answer(open); });
    }

    static void Close(QWidget* open) {
        // reject ends a dialog as if cancelled, so closing a stray one accepts nothing.
        if (auto* dialog = qobject_cast<QDialog*>(open)) {
            dialog->reject();
        } else {
            open->close();
        }
    }

    QPointer<QTimer> poll_;
    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    int pollsOpen_ = 0;
    QStringList unexpected_;
};

// The texts of a menu's commands, without the access keys' ampersands.
QStringList MenuTexts(QWidget* menu) {
    QStringList texts;
    // The cast is unchecked and relies on the script having matched the class QMenu.
    for (QAction* action : static_cast<QMenu*>(menu)->actions()) {
        if (!action->isSeparator()) {
            // Text after a tab is the shortcut shown beside the command: "&Print…\tCtrl+P" becomes
            // "Print…".
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    return texts;
}

// In the order of the menu, whose end is compared with this list: a command added to the window
// needs its entry at the same place here.
const QStringList WindowCommands = {
    QStringLiteral("Print…"),
    QStringLiteral("Print Preview…"),
    QStringLiteral("Import…"),
    QStringLiteral("Export…"),
    QStringLiteral("Export this person…"),
    QStringLiteral("Undo the last import"),
};

// Types `file` into a file dialog's name and accepts it, as pressing Enter does; `offered` gets
// the name the dialog opened with.
DialogScript::Act ChooseFile(const QString& file, QString* offered = nullptr) {
    // The answer runs later, so `file` is captured by copy, while the variable behind `offered`
    // must still exist then.
    return [file, offered](QWidget* open) {
        // An object name inside Qt's own file dialog, not part of its public interface; the check
        // below tells when it is not there.
        auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        // Read before setText overwrites the name that the dialog came up with.
        if (offered != nullptr) {
            *offered = name->text();
        }
        name->setText(file);
        static_cast<QDialog*>(open)->accept();
    };
}

// What the import's preview showed: its heading and its rows' accessible names.
struct SeenPreview {
    QString Heading;
    QStringList Rows;
    QStringList Buttons;
};

DialogScript::Act AnswerPreview(bool import, SeenPreview* seen = nullptr) {
    return [import, seen](QWidget* open) {
        auto* buttons = open->findChild<QDialogButtonBox*>();
        // Gathered before the click, while the dialog is still open with its rows.
        if (seen != nullptr) {
            seen->Heading = open->findChild<QLabel*>(QStringLiteral("importHeading"))->text();
            auto* rows = open->findChild<QListWidget*>(QStringLiteral("importPeople"));
            for (int row = 0; row < rows->count(); ++row) {
                // The accessible text is what a screen reader is given for the row, such as "Cy
                // Doe, record 3".
                seen->Rows << rows->item(row)->data(Qt::AccessibleTextRole).toString();
            }
            for (QAbstractButton* button : buttons->buttons()) {
                seen->Buttons << button->text();
            }
        }
        // Import is found by its object name and Cancel as a standard button, so neither depends
        // on the text it shows.
        QAbstractButton* button =
            import ? open->findChild<QPushButton*>(QStringLiteral("importButton"))
                   : buttons->button(QDialogButtonBox::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

DialogScript::Act Press(QMessageBox::StandardButton answer, QString* text = nullptr) {
    return [answer, text](QWidget* open) {
        auto* box = static_cast<QMessageBox*>(open);
        // Copied before the click, which ends the box.
        if (text != nullptr) {
            *text = box->text();
        }
        // button returns null for a button the box does not have, so `answer` must be one of those
        // it shows.
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    };
}

// Goes straight to the action, without a menu or a key. Slots connected directly run inside this
// call, so the answers to any dialog they open must be queued before it.
void Trigger(Form1& form, const char* action) {
    QAction* command = Find<QAction>(form, action);
    QVERIFY2(command != nullptr, action);
    command->trigger();
}

// Types keys instead of calling setText, so the box takes the change as the user's: QLineEdit
// emits textEdited for typed text but not for setText.
void TypeOver(Form1& form, const char* box, const QString& text) {
    auto* line = Find<QLineEdit>(form, box);
    // With everything selected, the first key replaces the old text.
    line->selectAll();
    QTest::keyClicks(line, text);
}

// Records count from 1, as in the window's title: number 2 is bytes 804 to 1607. A number past the
// end gives an empty array.
QByteArray RecordAt(const QByteArray& list, int number) {
    return list.mid((number - 1) * 804, 804);
}

}  // namespace

// The order of the set-up matters: a test writes its list before StartForm, and declares the
// script after the form, so that the script is destroyed first and can still stop the timer that
// the window owns.
class TransfersTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    // Qt Test runs the test of the same name without _data once for each row; the columns' names
    // and types must match its QFETCH lines.
    void theMenuHoldsTheCommandsByMouseAndByKeyboard_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("how");
        // True for the text boxes, whose menu has entries of its own ahead of the window's
        // commands.
        QTest::addColumn<bool>("ownItemsFirst");
        QTest::newRow("right-click on the form") << "Form1"
                                                 << "mouse" << false;
        QTest::newRow("right-click on a label") << "lblSizes"
                                                << "mouse" << false;
        QTest::newRow("right-click on a button") << "cmdNext"
                                                 << "mouse" << false;
        QTest::newRow("Shift+F10 on a button") << "cmdSearch"
                                               << "shift-f10" << false;
        QTest::newRow("Menu key on a button") << "cmdAbout"
                                              << "menu-key" << false;
        QTest::newRow("right-click in a text box") << "txtEmail"
                                                   << "mouse" << true;
        QTest::newRow("Shift+F10 in a text box") << "txtName"
                                                 << "shift-f10" << true;
        QTest::newRow("right-click in the comments") << "txtComments"
                                                     << "mouse" << true;
    }

    void theMenuHoldsTheCommandsByMouseAndByKeyboard() {
        QFETCH(QString, control);
        QFETCH(QString, how);
        QFETCH(bool, ownItemsFirst);
        const auto form = StartForm();
        // findChild looks among the descendants only, so it would not find the form itself.
        QWidget* target =
            control == QLatin1String("Form1") ? form.get() : form->findChild<QWidget*>(control);
        QVERIFY(target != nullptr);
        QStringList shown;
        DialogScript user(form.get());
        user.Then("QMenu", [&shown](QWidget* menu) {
            // Read while the menu is open, then closed without a choice, so no command runs.
            shown = MenuTexts(menu);
            menu->close();
        });
        if (how == QLatin1String("mouse")) {
            // Where the form shows nothing but its red, or in the control.
            const QPoint at = target == form.get() ? QPoint(20, 420) : target->rect().center();
            // A scroll area, such as the comments box, gets its mouse and context menu events by
            // way of its viewport.
            QWidget* receiver = target->inherits("QAbstractScrollArea")
                                    ? static_cast<QAbstractScrollArea*>(target)->viewport()
                                    : target;
            // The context menu event itself is sent in place of a right click, with its position
            // given both in the receiver and on the screen.
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
            QApplication::sendEvent(receiver, &click);
        } else {
            target->setFocus();
            // Focus needs an active window, which may take some turns of the event loop, so it is
            // waited for before the key is sent.
            QTRY_COMPARE(QApplication::focusWidget(), target);
            if (how == QLatin1String("shift-f10")) {
                QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                QTest::keyClick(target, Qt::Key_Menu);
            }
        }
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        // Checked first because with fewer entries than commands the start passed to mid would be
        // negative.
        QVERIFY2(shown.size() >= WindowCommands.size(), qPrintable(shown.join(u'|')));
        // The commands must come last: with 9 entries shown, the fourth to the ninth are compared
        // with the six commands.
        QCOMPARE(shown.mid(shown.size() - WindowCommands.size()), WindowCommands);
        // On the form, a label or a button the menu must hold the six commands and nothing more.
        QCOMPARE(shown.size() > WindowCommands.size(), ownItemsFirst);
        // No list was written beforehand, so any bytes here would come from opening the window or
        // its menu.
        QCOMPARE(ListBytes(), QByteArray());
    }

    // Chosen with the mouse from the menu, Print opens the print dialog; cancelled, nothing
    // prints, and the entry on screen is saved all the same, as it was before the dialog.
    void aCommandChosenByMouseRuns() {
        WriteList(NumberedRecordsArray(2));
        const auto form = StartForm();
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        DialogScript user(form.get());
        user.Then("QMenu",
                  [](QWidget* menu) {
                      auto* shown = static_cast<QMenu*>(menu);
                      // Print comes first here because the form, unlike a text box, puts no
                      // entries of its own ahead of the commands.
                      QAction* print = shown->actions().front();
                      QTest::mouseClick(menu, Qt::LeftButton, {},
                                        shown->actionGeometry(print).center());
                  })
            .Then("QPrintDialog", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        // The same bare spot of the form as in the menu test.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 420),
                                form->mapToGlobal(QPoint(20, 420)));
        QApplication::sendEvent(form.get(), &click);
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        // The whole record is compared, not the name alone.
        QCOMPARE(RecordAt(ListBytes(), 1), NamedRecordArray("Edited"));
    }

    void ctrlPPrintsEveryPersonToAPdf() {
        // The PDF is checked through the text that this outside program draws from it, so without
        // it the test is skipped and not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QSKIP("pdftotext (poppler-utils) is not installed");
        }
        QByteArray list;
        QStringList names;
        for (int person = 1; person <= 40; ++person) {
            const QByteArray name = "Person" + QByteArray::number(person) + " Longname";
            names << QString::fromLatin1(name);
            // The 300 letters without a space also put a word wider than the page through the real
            // print path.
            list += RecordArray({{Field::Name, name},
                                 {Field::Comments, QByteArray(300, 'w') + " gifts for " + name}});
        }
        WriteList(list);
        const auto form = StartForm();
        TypeOver(*form, "txtName", QStringLiteral("Zelda Edited"));
        // The first person is on screen and just edited, so the paper must show the new name and
        // not the one written to the file above.
        names.front() = QStringLiteral("Zelda Edited");
        const QString pdf = Absolute(QStringLiteral("list.pdf"));
        DialogScript user(form.get());
        user.Then("QPrintDialog", [&pdf](QWidget* dialog) {
            // "printers" and "filename" are object names inside Qt's own print dialog. The entry
            // that prints to a file is looked up by the part "PDF", and its index is -1 when there
            // is none.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            const int toFile = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            QVERIFY(toFile >= 0);
            printers->setCurrentIndex(toFile);
            dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
            static_cast<QDialog*>(dialog)->accept();
        });
        // Sent to the box just edited, so the shortcut has to reach the window from a text box.
        QTest::keyClick(Find(*form, "txtName"), Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        // A record begins with the name, and "Zelda Edited" is 12 characters long.
        QCOMPARE(RecordAt(ListBytes(), 1).left(12), QByteArray("Zelda Edited"));

        QProcess text;
        // The last argument, "-", sends the text to standard output, from where it is read below.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QCOMPARE(text.exitCode(), 0);
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // pdftotext ends a page with a form feed, so two of them mean at least two pages.
        QVERIFY(printed.count(QLatin1Char('\f')) >= 2);  // several pages
        for (const QString& name : names) {
            QVERIFY2(printed.contains(name), qPrintable(name));
        }
    }

    // The preview lays the page out and shows it; closed, it prints nothing.
    void printPreviewShowsThePages() {
        WriteList(NumberedRecordsArray(30));
        const auto form = StartForm();
        // Stays 0 when the dialog holds no preview widget, which then fails the check on the page
        // count.
        int pages = 0;
        DialogScript user(form.get());
        user.Then("QPrintPreviewDialog", [&pages](QWidget* dialog) {
            if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) {
                pages = view->pageCount();
            }
            static_cast<QDialog*>(dialog)->reject();
        });
        Trigger(*form, "actionPrintPreview");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        QCOMPARE(ListBytes(), NumberedRecordsArray(30));
    }

    void importThroughTheFileDialogAndThePreview_data() {
        QTest::addColumn<bool>("import");
        QTest::newRow("Import") << true;
        QTest::newRow("Cancel") << false;
    }

    void importThroughTheFileDialogAndThePreview() {
        QFETCH(bool, import);
        const QByteArray before = NumberedRecordsArray(2);
        WriteList(before);
        WriteFile(QStringLiteral("cards.vcf"), TwoCards);
        const auto form = StartForm();
        // Still unsaved when the import starts. Import must save it along with the new people;
        // Cancel must leave the file untouched, yet keep the typed name in the box.
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        SeenPreview seen;
        DialogScript user(form.get());
        user.Then("QFileDialog", ChooseFile(Absolute(QStringLiteral("cards.vcf"))))
            .Then("giftkeeper::ImportPreviewDialog", AnswerPreview(import, &seen));
        Trigger(*form, "actionImport");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));

        // The list holds two records already, so the two cards are announced as 3 and 4.
        QCOMPARE(seen.Rows,
                 QStringList({QStringLiteral("Cy Doe, record 3"), QStringLiteral("Di, record 4")}));
        QVERIFY2(seen.Heading.contains(QStringLiteral("Phone.Dat")) &&
                     seen.Heading.contains(QDir::currentPath()),
                 qPrintable(seen.Heading));
        QCOMPARE(seen.Buttons.size(), 2);
        // Looked for anywhere in the list, since a QDialogButtonBox orders its buttons by the
        // desktop's style.
        QVERIFY(seen.Buttons.contains(QStringLiteral("&Import")));
        QCOMPARE(QString::fromStdU16String(form->FieldText(Field::Name)), QStringLiteral("Edited"));
        if (!import) {
            QCOMPARE(ListBytes(), before);
            QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  2"));
            return;
        }
        const QByteArray after = ListBytes();
        // Two old records and two cards: 4 x 804 = 3216 bytes.
        QCOMPARE(after.size(), 4 * 804);
        QCOMPARE(RecordAt(after, 1), NamedRecordArray("Edited"));
        QCOMPARE(RecordAt(after, 2), RecordAt(before, 2));
        // The blank after the name belongs to the check: a longer name that merely begins with
        // these letters would not match.
        QVERIFY(RecordAt(after, 3).startsWith("Cy Doe "));
        QVERIFY(RecordAt(after, 4).startsWith("Di "));
        // The window stays on the first record while the count goes from 2 to 4.
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  4"));
    }

    // A file that is no address book is said in a box; the window goes on as it was.
    void aFileThatCannotBeImportedIsSaidInABox() {
        WriteList(NumberedRecordsArray(1));
        // The length is given because the text starts with a zero byte, where a plain C string
        // would end. The 16 bytes are 3 control bytes, 12 characters and the literal's closing
        // zero.
        WriteFile(QStringLiteral("notes.csv"), QByteArray("\x00\x01\x02 not a table", 16));
        const auto form = StartForm();
        QString said;
        DialogScript user(form.get());
        user.Then("QFileDialog", ChooseFile(Absolute(QStringLiteral("notes.csv"))))
            .Then("QMessageBox", Press(QMessageBox::Ok, &said));
        Trigger(*form, "actionImport");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        QVERIFY2(said.contains(QStringLiteral("notes.csv")) &&
                     said.contains(QStringLiteral("Nothing was imported")),
                 qPrintable(said));
        QCOMPARE(ListBytes(), NumberedRecordsArray(1));
        QVERIFY(!form->HasEnded());
    }

    void undoTheLastImportCutsTheListBack() {
        WriteList(NumberedRecordsArray(2));
        WriteFile(QStringLiteral("cards.vcf"), TwoCards);
        const auto form = StartForm();
        TypeOver(*form, "txtName", QStringLiteral("Edited"));
        DialogScript user(form.get());
        user.Then("QFileDialog", ChooseFile(Absolute(QStringLiteral("cards.vcf"))))
            .Then("giftkeeper::ImportPreviewDialog", AnswerPreview(true));
        Trigger(*form, "actionImport");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        const QByteArray saved = NamedRecordArray("Edited") + NamedRecordArray("Person 2");
        // The imported people start at byte 1608; up to there only the saved edit may differ from
        // the old list.
        QCOMPARE(ListBytes().left(2 * 804), saved);

        // Moved to an imported person and back, the list is still as the import left it.
        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        // From record 1, this second Next reaches record 3, the first imported one, which the undo
        // then takes away from under the window.
        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QString asked;
        // The script has finished its first two steps and is used again for the question that the
        // undo asks.
        user.Then("QMessageBox", Press(QMessageBox::Yes, &asked));
        Trigger(*form, "actionUndoImport");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        QVERIFY2(asked.contains(QStringLiteral("2 people")), qPrintable(asked));
        // The undo removes the imported records only: the edit that was saved with the import
        // stays.
        QCOMPARE(ListBytes(), saved);
        // Record 3 no longer exists, so the window shows the last one left.
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  2 Of  2"));
        QCOMPARE(QString::fromStdU16String(form->FieldText(Field::Name)),
                 QStringLiteral("Person 2"));
    }

    void exportThisPersonWritesOneCard() {
        WriteList(NumberedRecordsArray(3));
        const auto form = StartForm();
        // Moves off the first record, so that an export which took the first person instead of the
        // one on screen would show.
        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        TypeOver(*form, "txtEmail", QStringLiteral("p2@example.org"));
        const QString card = Absolute(QStringLiteral("card.vcf"));
        QString offered;
        DialogScript user(form.get());
        user.Then("QFileDialog", ChooseFile(card, &offered));
        Trigger(*form, "actionExportPerson");
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));

        // The name offered comes from the person on screen, with the ending for a card.
        QCOMPARE(offered, QStringLiteral("Person 2.vcf"));
        const QByteArray written = FileBytes(card);
        QCOMPARE(written.count("BEGIN:VCARD"), 1);
        // With the line end in the search, a longer name such as "Person 20" would not match.
        QVERIFY2(written.contains("FN:Person 2\r\n"), written.constData());
        QVERIFY2(written.contains("p2@example.org"), written.constData());
        struct stat status {};
        QCOMPARE(stat(QFile::encodeName(card).constData(), &status), 0);
        // The mask 07777 drops the file type and keeps the permission bits; 0600 lets the owner
        // read and write and gives others nothing.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        // The export also saves the address typed just before it to the list.
        QVERIFY(RecordAt(ListBytes(), 2).contains("p2@example.org"));
    }

    // Dropped on a text box, a file opens the import's preview; the box takes none of it as
    // its text.
    void aFileDroppedOnATextBoxOpensThePreview() {
        WriteList(NumberedRecordsArray(1));
        WriteFile(QStringLiteral("cards.vcf"), TwoCards);
        const auto form = StartForm();
        auto* box = Find<QLineEdit>(*form, "txtRelation");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Absolute(QStringLiteral("cards.vcf")))});
        // The path is offered as plain text too, which a line edit would normally insert. Without
        // it, the check that the box stays empty would show little.
        data.setText(Absolute(QStringLiteral("cards.vcf")));
        const QPoint at = box->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Enter, move and drop are sent in the order in which a real drag delivers them.
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        SeenPreview seen;
        DialogScript user(form.get());
        // Queued before the drop is sent, since the preview may open while that event is still
        // being handled.
        user.Then("giftkeeper::ImportPreviewDialog", AnswerPreview(true, &seen));
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY2(user.Done(), qPrintable(user.Report()));
        QCOMPARE(seen.Rows.size(), 2);
        QCOMPARE(box->text(), QString());
        // One person and two cards: 3 x 804 = 2412 bytes.
        QCOMPARE(ListBytes().size(), 3 * 804);
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  3"));
    }
};

}  // namespace giftkeeper

// Supplies a main that creates the QApplication the widgets need. The include after it brings in
// the meta-object code of a class declared in a .cpp file.
QTEST_MAIN(giftkeeper::TransfersTest)
#include "transfers_test.moc"
