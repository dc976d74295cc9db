// SPDX-License-Identifier: GPL-3.0-or-later
// What enters the text boxes is what the list stores: a character the Windows-1252 code page
// cannot hold becomes one '?' in the box the moment it is typed, pasted, dropped or composed,
// the widths count characters as stored, and an edited comment keeps every character that the
// user did not delete, whatever line breaks it came in with.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "window/multi_line_text_box.h"
#include "window_test_support.h"

Q_DECLARE_METATYPE(giftkeeper::Field)

namespace giftkeeper {
namespace {

void Paste(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void Compose(QWidget* box, const QString& text) {
    QInputMethodEvent composed;
    composed.setCommitString(text);
    QApplication::sendEvent(box, &composed);
}

void Drop(QWidget* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    QWidget* target = qobject_cast<QAbstractScrollArea*>(box)
                          ? qobject_cast<QAbstractScrollArea*>(box)->viewport()
                          : box;
    const QPointF place(target->width() - 2, target->height() / 2.0);
    QDragEnterEvent enter(place.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(place.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

QString Shown(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
}

const QString Mixed = QStringLiteral("Иван 🎁 Zoë");
// "René" with its é as e and U+0301 COMBINING ACUTE ACCENT.
const QString DecomposedRene = QStringLiteral("Rene\u0301");
const QString Emoji = QStringLiteral("🎁");

}  // namespace

class EntryTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void theBoxShowsWhatTheListStores_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("stored");

        const auto row = [](const char* tag, const char* box, Field field, const char* how,
                            const QString& entered, const QString& shown,
                            const QByteArray& stored) {
            QTest::newRow(tag) << QString::fromLatin1(box) << field << QString::fromLatin1(how)
                               << entered << shown << stored;
        };
        row("Cyrillic typed", "txtName", Field::Name, "type", QStringLiteral("Иван"), "????",
            "????");
        row("Greek pasted", "txtRelation", Field::Relation, "paste", QStringLiteral("Ελένη"),
            "?????", "?????");
        row("emoji typed", "txtHome", Field::HomePhone, "type", Emoji, "?", "?");
        row("mixed line typed", "txtName", Field::Name, "type", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("mixed line pasted", "txtEmail", Field::EMail, "paste", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("mixed line composed", "txtCoat", Field::Coat, "compose", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("mixed line dropped", "txtShirt", Field::Shirt, "drop", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("code page's own kept", "txtWork", Field::WorkPhone, "paste",
            QStringLiteral("€ “Œuvre” ½ ÿ"), QStringLiteral("€ “Œuvre” ½ ÿ"),
            "\x80 \x93\x8cuvre\x94 \xbd \xff");
        row("emoji paste longer than the width", "txtName", Field::Name, "paste",
            Emoji.repeated(50), QString(40, u'?'), QByteArray(40, '?'));
        row("emoji paste into a width of 3", "txtAge", Field::Age, "paste", Emoji.repeated(5),
            "???", "???");
        row("typing past the width", "txtShoes", Field::Shoes, "type", Emoji + "12345", "?1234",
            "?1234");
        row("comments typed", "txtComments", Field::Comments, "type", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("comments pasted over lines", "txtComments", Field::Comments, "paste",
            QStringLiteral("Zoë\r\n🎁 Иван"), QStringLiteral("Zoë\n? ????"), "Zo\xeb\r\n? ????");
        row("comments composed", "txtComments", Field::Comments, "compose", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("comments dropped", "txtComments", Field::Comments, "drop", Mixed, "???? ? Zoë",
            "???? ? Zo\xeb");
        row("comments decomposed accent typed", "txtComments", Field::Comments, "type",
            DecomposedRene, QStringLiteral("René"), "Ren\xe9");
        row("comments decomposed accent pasted", "txtComments", Field::Comments, "paste",
            DecomposedRene + "\n" + DecomposedRene, QStringLiteral("René\nRené"),
            "Ren\xe9\r\nRen\xe9");
        row("comments emoji paste longer than the width", "txtComments", Field::Comments, "paste",
            Emoji.repeated(600), QString(500, u'?'), QByteArray(500, '?'));
    }

    void theBoxShowsWhatTheListStores() {
        QFETCH(QString, box);
        QFETCH(Field, field);
        QFETCH(QString, how);
        QFETCH(QString, entered);
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);

        WriteList(RecordArray() + NamedRecordArray("Person 2"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QWidget* target = Find(*form, box.toLatin1().constData());
        target->setFocus();
        if (how == QLatin1String("type")) {
            TypeCharacters(target, entered);
        } else if (how == QLatin1String("paste")) {
            Paste(target, entered);
        } else if (how == QLatin1String("compose")) {
            Compose(target, entered);
        } else {
            Drop(target, entered);
        }
        QCOMPARE(Shown(target), shown);

        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QCOMPARE(ListBytes(), RecordArray({{field, stored}}) + NamedRecordArray("Person 2"));
        QVERIFY(user.Seen().isEmpty());
    }

    // A name pasted, dropped or composed with line breaks or tabs is stored on one line, its
    // accents composed, and a Search finds it however its own accents come.
    void aNameIsStoredOnOneLineComposedAndFound_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("searched");

        const auto row = [](const char* tag, const char* how, const QString& entered,
                            const QByteArray& stored, const QString& searched) {
            QTest::newRow(tag) << QString::fromLatin1(how) << entered << stored << searched;
        };
        row("line break at the end pasted", "paste", "Alice\n", "Alice", "alice");
        row("CR LF inside pasted", "paste", "a\r\nb", "a b", "A B");
        row("tab pasted", "paste", "a\tb", "a b", "a b");
        row("breaks and tab dropped", "drop", "Anna\tBerg\nZweite Zeile\r\n",
            "Anna Berg Zweite Zeile", "anna berg zweite zeile");
        row("lone CR inside and CR LF at the end composed", "compose", "Ann\rLee\r\n", "Ann Lee",
            "ann lee");
        row("Unicode line separators pasted", "paste", QStringLiteral("Ann\u2028Lee\u2029"),
            "Ann Lee", "ann lee");
        row("decomposed accent typed", "type", DecomposedRene, "Ren\xe9", DecomposedRene.toLower());
        row("decomposed accent pasted", "paste", DecomposedRene, "Ren\xe9", QStringLiteral("RENÉ"));
        row("decomposed accent composed", "compose", DecomposedRene, "Ren\xe9",
            QStringLiteral("rené"));
    }

    void aNameIsStoredOnOneLineComposedAndFound() {
        QFETCH(QString, how);
        QFETCH(QString, entered);
        QFETCH(QByteArray, stored);
        QFETCH(QString, searched);

        WriteList(RecordArray() + NamedRecordArray("Person 2"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        auto* name = Find<QLineEdit>(*form, "txtName");
        name->setFocus();
        if (how == QLatin1String("type")) {
            TypeCharacters(name, entered);
        } else if (how == QLatin1String("paste")) {
            Paste(name, entered);
        } else if (how == QLatin1String("compose")) {
            Compose(name, entered);
        } else {
            Drop(name, entered);
        }
        QCOMPARE(name->text(), QString::fromLatin1(stored));

        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QCOMPARE(ListBytes(), NamedRecordArray(stored) + NamedRecordArray("Person 2"));
        user.Type(searched);
        QTest::mouseClick(Find<QPushButton>(*form, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  2"));
        QCOMPARE(name->text(), QString::fromLatin1(stored));
        QCOMPARE(user.Seen().size(), 1);  // the search box alone: no "not found"
    }

    // A name pasted into the search box with its line break, as copying a line gives it, is
    // found.
    void aNamePastedIntoTheSearchBoxIsFound() {
        WriteList(NamedRecordArray("Person 1") + NamedRecordArray("Alice Lee"));
        const auto form = StartForm();
        // The search box gets the paste; any message box after it is noted and closed.
        QString message;
        auto* poll = new QTimer(form.get());
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, [&message] {
            QWidget* box = QApplication::activeModalWidget();
            if (auto* search = qobject_cast<QInputDialog*>(box); search && search->isVisible()) {
                Paste(search->findChild<QLineEdit*>(), QStringLiteral("alice\tlee\r\n"));
                search->accept();
            } else if (auto* shown = qobject_cast<QMessageBox*>(box); shown && shown->isVisible()) {
                message = shown->text();
                shown->reject();
            }
        });
        poll->start();
        QTest::mouseClick(Find<QPushButton>(*form, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(message, QString());
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  2 Of  2"));
    }

    // A list made elsewhere may hold line breaks and tabs in a one-line field, and lone or mixed
    // line breaks in the comments: they are shown and saved as they are, and an edit changes
    // only what the user typed, pasted or deleted.
    void storedBreaksAndTabsStayWhenTheBoxIsEdited() {
        WriteList(RecordArray({{Field::Name, "Ann\nLee"},
                               {Field::Relation, "A\tB"},
                               {Field::WorkPhone, "030\t555\r\n0199"},
                               {Field::Comments, "one\r\ntwo\nthree"}}) +
                  RecordArray({{Field::Name, "Bo"}, {Field::Comments, "x\ny"}}));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        QCOMPARE(Find<QLineEdit>(*form, "txtName")->text(), QStringLiteral("Ann\nLee"));
        const auto typeAtEnd = [&form](const char* box, const QString& typed) {
            auto* line = Find<QLineEdit>(*form, box);
            line->setFocus();
            line->end(false);
            QTest::keyClicks(line, typed);
        };
        typeAtEnd("txtRelation", QStringLiteral("C"));
        typeAtEnd("txtWork", QStringLiteral("9"));
        auto* comments = Find<MultiLineTextBox>(*form, "txtComments");
        comments->setFocus();
        comments->moveCursor(QTextCursor::End);
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("four"));
        // The break after "one", CR LF, is the one Backspace takes; the LF after "two" stays.
        comments->moveCursor(QTextCursor::Start);
        comments->moveCursor(QTextCursor::NextBlock);
        QTest::keyClick(comments, Qt::Key_Backspace);

        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        // A comment whose breaks are all LF gets an LF for a new one.
        comments->setFocus();
        comments->moveCursor(QTextCursor::End);
        QTest::keyClick(comments, Qt::Key_Return);
        QTest::keyClicks(comments, QStringLiteral("z"));
        QTest::mouseClick(Find<QPushButton>(*form, "cmdPrevious"), Qt::LeftButton);
        QCOMPARE(ListBytes(), RecordArray({{Field::Name, "Ann\nLee"},
                                           {Field::Relation, "A\tBC"},
                                           {Field::WorkPhone, "030\t555\r\n01999"},
                                           {Field::Comments, "onetwo\nthree\r\nfour"}}) +
                                  RecordArray({{Field::Name, "Bo"}, {Field::Comments, "x\ny\nz"}}));
        QVERIFY(user.Seen().isEmpty());
    }

    // Text put in between a stored tab and a stored line break is stored by the one-line rule,
    // and neither of them changes.
    void aPasteBetweenStoredTabsChangesOnlyWhatCameIn() {
        WriteList(RecordArray({{Field::Coat, "a\t\rb"}}) + NamedRecordArray("Person 2"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        auto* coat = Find<QLineEdit>(*form, "txtCoat");
        coat->setFocus();
        coat->setCursorPosition(2);
        Paste(coat, QStringLiteral("x\ty\r\n"));
        QCOMPARE(coat->text(), QStringLiteral("a\tx y\rb"));
        QCOMPARE(coat->cursorPosition(), 5);

        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QCOMPARE(ListBytes(),
                 RecordArray({{Field::Coat, "a\tx y\rb"}}) + NamedRecordArray("Person 2"));
        QVERIFY(user.Seen().isEmpty());
    }

    // A character put in between others leaves the cursor right after it, as typing does.
    void theCursorStaysAfterWhatCameIn() {
        Form1 form;
        auto* name = Find<QLineEdit>(form, "txtName");
        name->setText(QStringLiteral("Ann"));
        name->setCursorPosition(1);
        Paste(name, Emoji + "x" + Emoji);
        QCOMPARE(name->text(), QStringLiteral("A?x?nn"));
        QCOMPARE(name->cursorPosition(), 4);

        // Full: what comes in is cut at the cursor, and the text after it stays.
        name->setText(QString(38, u'a') + "zz");
        name->setCursorPosition(38);
        Paste(name, Emoji.repeated(3));
        QCOMPARE(name->text(), QString(38, u'a') + "zz");
        name->setCursorPosition(1);
        name->del();
        Paste(name, Emoji.repeated(3));
        QCOMPARE(name->text(), "a?" + QString(36, u'a') + "zz");
        QCOMPARE(name->cursorPosition(), 2);
    }

    // The search box keeps what is typed; the search then matches nothing the list cannot hold.
    void theSearchBoxKeepsWhatIsTyped() {
        WriteList(NamedRecordArray("????") + NamedRecordArray("Person 2"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        user.Type(QStringLiteral("Иван"));
        user.Press(QMessageBox::Ok);
        QTest::mouseClick(Find<QPushButton>(*form, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(user.Seen().size(), 2);
        QCOMPARE(user.Seen().back().Text, QStringLiteral("Name Иван not found!"));
        QCOMPARE(Find<QLineEdit>(*form, "txtName")->text(), QStringLiteral("????"));
    }

    // A comment of 500 bytes from a list made elsewhere, with one-byte or mixed line breaks: one
    // Backspace at its end takes one character and nothing else, and typing then stops at 500.
    void anEditedCommentKeepsWhatTheUserDidNotDelete_data() {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QByteArray>("edited");  // after Backspace at the end, then "xy"

        QByteArray lf;
        QByteArray cr;
        for (int line = 0; line < 49; ++line) {
            lf += "abcdefghi\n";
            cr += "abcdefghi\r";
        }
        lf += "lastline!Z";
        cr += "lastline!Z";
        QTest::newRow("lone LF") << lf << lf.left(499) + "x";
        QTest::newRow("lone CR") << cr << cr.left(499) + "x";
        QByteArray mixed = lf;
        mixed.replace(0, 10, "abcdefgh\r\n");
        QTest::newRow("LF and CR LF") << mixed << mixed.left(499) + "x";
        QTest::newRow("CR LF as written")
            << QByteArray(100, 'a') + "\r\nZ" << QByteArray(100, 'a') + "\r\nxy";
    }

    void anEditedCommentKeepsWhatTheUserDidNotDelete() {
        QFETCH(QByteArray, comment);
        QFETCH(QByteArray, edited);

        WriteList(RecordArray({{Field::Comments, comment}}) + NamedRecordArray("Person 2"));
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        auto* comments = Find<MultiLineTextBox>(*form, "txtComments");
        comments->setFocus();
        comments->moveCursor(QTextCursor::End);
        QTest::keyClick(comments, Qt::Key_Backspace);
        QTest::keyClicks(comments, QStringLiteral("xy"));

        QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        QCOMPARE(ListBytes(),
                 RecordArray({{Field::Comments, edited}}) + NamedRecordArray("Person 2"));
        QVERIFY(user.Seen().isEmpty());
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::EntryTest)
#include "entry_test.moc"
