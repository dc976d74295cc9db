// SPDX-License-Identifier: GPL-3.0-or-later
// Under a German desktop (the test runs with LANG=de_DE.UTF-8 and nothing else of the locale
// set) the standard buttons of every box read in German, from Qt's own translation, loaded as
// the program loads it; each box keeps its text, title and icon, and its buttons answer as
// they do in English. A language Qt has no translation for keeps English, and a right-to-left
// one leaves the window left to right.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include "core/about_box.h"
#include "window/toolkit_translation.h"
#include "window/transfer_dialogs.h"
#include "window_test_support.h"

namespace giftkeeper {

// Checks the boxes' wording with the toolkit translator that initTestCase installs on the
// application, which every later test shares. The box test runs once per row: it prepares the list
// on disk, lines up the user's answers, lets the window raise its box, and compares what
// BoxAnswerer saw with the row. The two tests that switch language take the shared translator out,
// install another and put the shared one back through a scope guard, so a failed check does not
// leave the wrong language to the tests after it.
class LanguageTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    // Qt Test runs this slot before the others and skips them all if it fails, so no later test
    // compares German texts without the translation.
    void initTestCase() {
        translation_ = InstallToolkitTranslation(*qApp);
        QVERIFY2(translation_ != nullptr, "Qt's German translation (qt6-translations-l10n)");
    }

    // An action is the name of the button to click, or one of two phrases, "second window" and
    // "list is a folder", for which the test arranges the situation itself.
    void everyBoxKeepsItsTextsAndAnswersInGerman_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QByteArray>("listAfter");

        const QByteArray two = NamedRecordArray("Ann") + NamedRecordArray("Bob");
        const QString glimmerday = QStringLiteral("glimmerday");
        const QStringList ok = {QStringLiteral("OK")};
        // The ampersand marks the shortcut letter and is part of what a button's text returns, so
        // it belongs in the expected words.
        const QStringList yesNo = {QStringLiteral("&Ja"), QStringLiteral("&Nein")};
        // The list for this action holds Ann alone, so a single click on Next has no further
        // record to go to.
        QTest::newRow("end of file") << "cmdNext" << QMessageBox::Ok << "End Of File!" << glimmerday
                                     << QMessageBox::Warning << ok << NamedRecordArray("Ann");
        QTest::newRow("beginning of file")
            << "cmdPrevious" << QMessageBox::Ok << "Beginning Of File!" << glimmerday
            << QMessageBox::Warning << ok << two;
        QTest::newRow("delete, Ja")
            << "cmdDelete" << QMessageBox::Yes << "Delete This Person?" << glimmerday
            << QMessageBox::NoIcon << yesNo << NamedRecordArray("Bob");
        // With the row before it, this shows that the translated buttons still answer as Yes and
        // No: Ja leaves Bob alone, Nein leaves both records.
        QTest::newRow("delete, Nein") << "cmdDelete" << QMessageBox::No << "Delete This Person?"
                                      << glimmerday << QMessageBox::NoIcon << yesNo << two;
        QTest::newRow("exit, Nein")
            << "cmdExit" << QMessageBox::No << "Are you sure you want to Exit?"
            << "The Giftkeeper!" << QMessageBox::Question << yesNo << two;
        QTest::newRow("exit, Ja") << "cmdExit" << QMessageBox::Yes
                                  << "Are you sure you want to Exit?"
                                  << "The Giftkeeper!" << QMessageBox::Question << yesNo << two;
        QTest::newRow("name not found") << "cmdSearch" << QMessageBox::Ok << "Name ZED not found!"
                                        << glimmerday << QMessageBox::NoIcon << ok << two;
        QTest::newRow("about") << "cmdAbout" << QMessageBox::Ok
                               << QString::fromStdU16String(AboutText()).replace("\r\n", "\n")
                               << "About the Giftkeeper" << QMessageBox::Information << ok << two;
        QTest::newRow("already open")
            << "second window" << QMessageBox::Ok
            << "The gift list in this folder is already open in another Giftkeeper window."
            << glimmerday << QMessageBox::Warning << ok << two;
        // The list is a folder here and has no bytes to compare. The null array says so, and the
        // test then skips that comparison.
        QTest::newRow("failure") << "list is a folder" << QMessageBox::Ok
                                 << "Phone.Dat: Is a directory" << glimmerday
                                 << QMessageBox::Critical << ok << QByteArray();
    }

    void everyBoxKeepsItsTextsAndAnswersInGerman() {
        QFETCH(QString, action);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QByteArray, listAfter);

        // A folder under the list's name makes Load fail, which brings up the failure box before
        // any window is shown.
        if (action == QLatin1String("list is a folder")) {
            QVERIFY(QDir().mkdir(QStringLiteral("Phone.Dat")));
        } else if (action == QLatin1String("cmdNext")) {
            WriteList(NamedRecordArray("Ann"));
        } else {
            WriteList(NamedRecordArray("Ann") + NamedRecordArray("Bob"));
        }
        Form1 form;
        if (action == QLatin1String("second window")) {
            // The first window has to stay loaded while the second one loads, since it is what
            // keeps the list open.
            form.Load();
            QVERIFY(!form.HasEnded());
            Form1 second;
            BoxAnswerer secondUser(&second);
            // The answer is set before Load, because the box comes up inside that call and needs
            // someone to press its button.
            secondUser.Press(press);
            second.Load();
            QVERIFY(second.HasEnded());
            QCOMPARE(secondUser.Seen().size(), 1);
            Check(secondUser.Seen().front(), text, title, icon, buttons);
            return;
        }
        BoxAnswerer user(&form);
        if (action == QLatin1String("cmdSearch")) {
            user.Type(QStringLiteral("zed"));
        }
        user.Press(press);
        form.Load();
        // In the folder row Load has already shown its box and ended the form, so there is nothing
        // left to click.
        if (!form.HasEnded()) {
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::mouseClick(Find<QPushButton>(form, action.toLatin1().constData()),
                              Qt::LeftButton);
        }

        QVERIFY(!user.Seen().isEmpty());
        // The last box is the one the row describes. A search raises two: first the prompt that
        // takes "zed", then the message that ZED was not found.
        const SeenBox& box = user.Seen().back();
        if (action == QLatin1String("cmdSearch")) {
            QCOMPARE(user.Seen().front().ButtonTexts,
                     QStringList({QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        }
        Check(box, text, title, icon, buttons);
        QVERIFY(box.Answered);
        if (!listAfter.isNull()) {
            QCOMPARE(ListBytes(), listAfter);
        }
        // Only a failed load or a confirmed exit ends the form. For "exit, Nein" the action
        // matches but the button does not, so false is expected.
        QCOMPARE(form.HasEnded(),
                 action == QLatin1String("list is a folder") ||
                     (action == QLatin1String("cmdExit") && press == QMessageBox::Yes));
    }

    void theTranslationFollowsTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("yes");
        QTest::newRow("German") << "de_DE" << true << "&Ja";
        QTest::newRow("Austrian German, by its language") << "de_AT" << true << "&Ja";
        QTest::newRow("Swedish, which Qt does not translate") << "sv_SE" << false << "&Yes";
        QTest::newRow("C") << "C" << false << "&Yes";
    }

    void theTranslationFollowsTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, translated);
        QFETCH(QString, yes);

        // German has to come out first. For Swedish nothing is installed in its place, and the
        // button would otherwise still read "&Ja" where "&Yes" is expected.
        QCoreApplication::removeTranslator(translation_);
        QTranslator* other = InstallToolkitTranslation(*qApp, QLocale(locale));
        // A failing QCOMPARE returns from the test at once, and the guard still runs then. The
        // other translator is null for a language without a translation, hence the check.
        const auto restore = qScopeGuard([&] {
            if (other != nullptr) {
                QCoreApplication::removeTranslator(other);
                delete other;
            }
            QCoreApplication::installTranslator(translation_);
        });
        QCOMPARE(other != nullptr, translated);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    }

    // The import's preview: its own Import beside Qt's Cancel, in German.
    void theImportPreviewCancelsInGerman() {
        ImportPreview preview{"/home/ann", "Phone.Dat", 3, {u"Cy Doe"}, {}};
        ImportPreviewDialog dialog(preview, nullptr);
        // The dialog is never shown; its buttons exist once it is constructed and are read from
        // there.
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("importButton")) != nullptr);
    }

    // Hebrew buttons, and the window still left to right, as it is laid out.
    void aRightToLeftLanguageLeavesTheWindowLeftToRight() {
        QCoreApplication::removeTranslator(translation_);
        QTranslator* hebrew = InstallToolkitTranslation(*qApp, QLocale(QStringLiteral("he_IL")));
        // Set before the null check below, so that German returns even when no Hebrew translation
        // is found.
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(hebrew);
            delete hebrew;
            QCoreApplication::installTranslator(translation_);
        });
        QVERIFY(hebrew != nullptr);
        // Installing a translator sets off language change events, from which Qt may also take a
        // new layout direction. Handling the pending ones here lets the direction settle before it
        // is compared.
        QCoreApplication::processEvents();
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Yes | QMessageBox::No);
        // Proves that Hebrew is really in use; without it the direction checks would also pass if
        // no text had been translated.
        QVERIFY(box.button(QMessageBox::Yes)->text() != QLatin1String("&Yes"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        // Created after the switch, so it would take over a right-to-left direction if the
        // application had one.
        Form1 form;
        QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
    }

  private:
    // A failed comparison returns from this function only: the test is marked as failed, but its
    // caller carries on with the next line.
    static void Check(const SeenBox& box, const QString& text, const QString& title,
                      QMessageBox::Icon icon, const QStringList& buttons) {
        QCOMPARE(box.Kind, QStringLiteral("message"));
        QCOMPARE(box.Text, text);
        QCOMPARE(box.Title, title);
        QCOMPARE(box.Icon, icon);
        QCOMPARE(box.ButtonTexts, buttons);
    }

    // The same translator throughout: the guards install this one again instead of loading a new
    // one.
    QTranslator* translation_ = nullptr;
};

}  // namespace giftkeeper

// Creates the QApplication before any slot runs, which both the widgets and the qApp passed to the
// translation need.
QTEST_MAIN(giftkeeper::LanguageTest)
#include "language_test.moc"
