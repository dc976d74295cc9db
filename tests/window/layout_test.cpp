// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it stands: every control's kind, place, size, caption, font and colour; the
// window's size, border and icon; the focus order; the limits of the text boxes; the countdown.
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <ctime>

#include "window/multi_line_text_box.h"
#include "window_test_support.h"

// Checks the window's form from outside, by finding its controls by object name and comparing what
// Qt reports with literal expected values. The test framework runs each private slot as a test,
// and a slot with a partner ending in _data runs once per row, the row's tag being the name of the
// control where one is looked up. Some tests build a bare Form1, others take one from StartForm,
// with a clock passed in for the countdown. Field is declared a metatype because a data column can
// carry just types that Qt's meta-object system knows.
Q_DECLARE_METATYPE(giftkeeper::Field)

namespace giftkeeper {
namespace {

// The ground colour expected under the labels. The palette check and the screenshot check both
// compare with it, so the two can't drift apart.
const QColor Red(192, 0, 0);

// Places and sizes below are in twips, as the window is drawn up; 15 make a logical pixel.
int Pixels(int twips) {
    // The divisor is a double so that the result is rounded, not cut off: 1000 twips give 66.67
    // and so 67, where integer division would give 66. No whole number of twips falls exactly
    // between two pixels, as that would take 7.5.
    return qRound(twips / 15.0);
}

QRect Twips(int left, int top, int width, int height) {
    // Each of the four numbers is rounded by itself, not the edges. For lblName, 500, 1000, 500,
    // 250 become 33, 67, 33, 17, so it spans 33 to 66 although 1000 twips alone would round to 67.
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

// Gives the text of a label or push button and an empty string for other kinds. The text box rows
// expect an empty caption, so what a box contains is not looked at here.
QString Caption(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        return button->text();
    }
    return QString();
}

}  // namespace

class LayoutTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("family");  // the face asked for first; empty: the platform's
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("underlined");
        QTest::addColumn<QColor>("colour");  // invalid: the platform's

        const QString comic = QStringLiteral("Comic Sans MS");
        const QColor platform;
        // Adds one label row in the common face. A colour left out stays invalid, which the check
        // reads as black for labels, so the rows passing Qt::black expect the same as those that
        // pass nothing.
        const auto label = [&](const char* name, const char* caption, QRect place, double points,
                               bool underlined, QColor colour = QColor()) {
            // The tag doubles as the object name by which the test finds the control, so it must
            // match that name exactly. The values must follow the order of the columns above.
            QTest::newRow(name) << "QLabel" << place << caption << comic << points << underlined
                                << colour;
        };
        label("lblName", "Name:", Twips(500, 1000, 500, 250), 8.25, true, Qt::black);
        // Written out because its face is not the common one. A streamed value must have exactly
        // its column's type, hence 24.0 and not 24; the 12 given for lblSizes is converted by the
        // lambda's double parameter.
        QTest::newRow("Label2") << "QLabel" << Twips(1400, 350, 6200, 495) << "My glimmerday list"
                                << "GrangeCaps" << 24.0 << false << QColor(0, 128, 0);
        label("lblAge", "Age:", Twips(500, 1500, 450, 250), 8.25, true);
        label("lblRelation", "Relation:", Twips(500, 2000, 700, 250), 8.25, true);
        label("lblPhoneNumbers", "Phone Numbers", Twips(1750, 2375, 1215, 250), 8.25, true);
        label("lblHome", "Home:", Twips(500, 2760, 500, 285), 8.25, true, Qt::black);
        label("lblWork", "Work:", Twips(500, 3200, 500, 285), 8.25, true);
        label("lblEmail", "E-Mail:", Twips(500, 3700, 550, 285), 8.25, true);
        label("lblSizes", "Sizes", Twips(6000, 900, 700, 400), 12, true, QColor(0, 255, 0));
        label("lblShirt", "Shirt:", Twips(3960, 1500, 615, 315), 8.25, true);
        label("lblPants", "Pants:", Twips(3960, 2040, 495, 255), 8.25, true);
        label("lblW", "W", Twips(4800, 1800, 375, 255), 9.75, true);
        label("lblL", "L", Twips(5640, 1800, 255, 255), 9.75, true);
        label("lblShoes", "Shoes:", Twips(3960, 2640, 615, 255), 8.25, true);
        label("lblRing", "Ring:", Twips(3960, 3240, 495, 255), 8.25, true);
        label("lblCoat", "Coat:", Twips(3960, 3720, 495, 255), 8.25, true);
        label("lblHat", "Hat:", Twips(5400, 2640, 375, 255), 8.25, true);
        label("lblComments", "Comments:", Twips(480, 4200, 855, 255), 8.25, true);
        label("Label1", "", Twips(720, 5880, 7095, 375), 15.75, false);
        label("Label3", "Till Glimmerday", Twips(3120, 6240, 3615, 375), 15.75, false);

        const auto button = [&](const char* name, const char* caption, QRect place,
                                bool underlined = false) {
            // The invalid platform colour is just a filler here, since the check reads the colour
            // column for labels alone. Buttons are compared with the application's palette
            // instead.
            QTest::newRow(name) << "QPushButton" << place << caption << comic << 8.25 << underlined
                                << platform;
        };
        // The ampersand that marks the shortcut letter is part of what text() returns, so it
        // belongs in the expected caption.
        button("cmdNew", "&New", Twips(7440, 1320, 1215, 495));
        button("cmdNext", "&Next", Twips(7440, 1920, 1215, 495));
        button("cmdPrevious", "&Previous", Twips(7440, 2520, 1215, 495));
        button("cmdSearch", "&Search", Twips(7440, 3600, 1215, 495));
        button("cmdDelete", "&Delete", Twips(7440, 4320, 1215, 495));
        button("cmdExit", "&Exit", Twips(7440, 5040, 1215, 495));
        button("cmdAbout", "About", Twips(1800, 6720, 4695, 375), true);

        const auto box = [&](const char* name, QRect place, const char* kind = "QLineEdit") {
            // The empty family, 0.0 points and false fill the columns but are not compared for
            // text boxes, whose font has a branch of its own in the check.
            QTest::newRow(name) << kind << place << QString() << QString() << 0.0 << false
                                << platform;
        };
        box("txtName", Twips(1500, 1000, 2000, 285));
        box("txtAge", Twips(1500, 1500, 400, 285));
        box("txtRelation", Twips(1500, 2000, 2000, 285));
        box("txtHome", Twips(1500, 2760, 2000, 285));
        box("txtWork", Twips(1500, 3200, 2000, 285));
        box("txtEmail", Twips(1500, 3700, 2000, 285));
        box("txtShirt", Twips(4680, 1440, 1575, 285));
        box("txtW", Twips(4680, 2040, 495, 285));
        box("txtL", Twips(5400, 2040, 495, 285));
        box("txtShoes", Twips(4680, 2640, 615, 285));
        box("txtRing", Twips(4680, 3240, 615, 285));
        box("txtCoat", Twips(4680, 3720, 1575, 285));
        box("txtHat", Twips(5880, 2640, 615, 285));
        // The kind is tested with inherits(), so a class derived from the one named here passes as
        // well.
        box("txtComments", Twips(1440, 4200, 5295, 1695), "QPlainTextEdit");

        // The picture labels have no face of their own: their empty family leads to the branch
        // that expects the application's font unchanged.
        QTest::newRow("Image1") << "QLabel" << Twips(360, 240, 480, 480) << QString() << QString()
                                << 0.0 << false << platform;
        QTest::newRow("Image2") << "QLabel" << Twips(8160, 240, 480, 480) << QString() << QString()
                                << 0.0 << false << platform;
    }

    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, underlined);
        QFETCH(QColor, colour);

        Form1 form;
        QWidget* control = Find(form, QTest::currentDataTag());
        // Ends the row before the pointer is used, so a renamed or removed control shows up as a
        // failure and not as a crash.
        QVERIFY(control != nullptr);
        QVERIFY2(control->inherits(kind.toLatin1().constData()),
                 control->metaObject()->className());
        // geometry() is relative to the parent widget and in logical pixels, the unit that Twips()
        // gives.
        QCOMPARE(control->geometry(), place);
        QCOMPARE(Caption(control), caption);

        const QFont font = control->font();
        if (kind == "QLineEdit" || kind == "QPlainTextEdit") {
            // The platform's face, at the size the boxes are laid out for, or less to fit.
            QCOMPARE(font.family(), QApplication::font().family());
            QVERIFY2(font.pointSizeF() <= 8.25, qPrintable(QString::number(font.pointSizeF())));
        } else if (family.isEmpty()) {
            QCOMPARE(font, QApplication::font());
        } else {
            // families() lists the faces asked for, not the one found on the machine, so this
            // holds even where the face is not installed. value(0) gives an empty string for an
            // empty list instead of failing an assertion.
            QCOMPARE(font.families().value(0), family);
            QCOMPARE(font.pointSizeF(), points);
            QCOMPARE(font.weight(), QFont::Normal);
            QCOMPARE(font.underline(), underlined);
        }

        const QPalette platform = QApplication::palette();
        const QPalette palette = control->palette();
        if (kind == "QLabel") {
            // Labels must not follow the platform's text colour: an invalid colour in the row
            // stands for black here, whatever the theme says.
            QCOMPARE(palette.color(QPalette::WindowText),
                     colour.isValid() ? colour : QColor(Qt::black));
            QCOMPARE(palette.color(QPalette::Window), Red);
        } else {
            // Text boxes and buttons keep the platform's colours, outlines included.
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Text, QPalette::Button,
                              QPalette::ButtonText}) {
                QCOMPARE(palette.color(role), platform.color(role));
            }
        }
    }

    // A dark desktop theme with large text: the labels on the red stay black but for the two
    // green ones, the boxes and buttons take the theme's colours, and every text box's line
    // fits its height.
    void aDarkThemeWithLargeTextLeavesTheWindowWhole() {
        const QPalette platformPalette = QApplication::palette();
        const QFont platformFont = QApplication::font();
        // A failing QCOMPARE returns from the function at once, so the restoring is left to a
        // guard; otherwise the dark theme would leak into the tests after this one. The form is
        // declared later and so is destroyed before the guard runs.
        const auto restore = qScopeGuard([&] {
            QApplication::setPalette(platformPalette);
            QApplication::setFont(platformFont);
        });
        // The constructor takes the button colour and then the window colour and derives the other
        // roles from them. The three text roles are then set by hand, so that the light text is a
        // known value.
        QPalette dark(QColor(45, 45, 45), QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        QFont large = platformFont;
        large.setPointSizeF(11);
        // Palette and font are both set before the form is made, so the window is built under the
        // theme and not switched to it afterwards.
        QApplication::setFont(large);

        const auto form = StartForm();
        for (QLabel* label : form->findChildren<QLabel*>()) {
            // Picture labels show no text, so their text colour is of no interest.
            if (!label->pixmap().isNull()) {
                continue;
            }
            const QString name = label->objectName();
            const QColor expected = name == "Label2"     ? QColor(0, 128, 0)
                                    : name == "lblSizes" ? QColor(0, 255, 0)
                                                         : QColor(Qt::black);
            QCOMPARE(label->palette().color(QPalette::WindowText), expected);
        }
        for (QWidget* control : form->findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control) ||
                qobject_cast<QPlainTextEdit*>(control)) {
                QCOMPARE(control->palette().color(QPalette::Text), dark.color(QPalette::Text));
                QCOMPARE(control->palette().color(QPalette::Base), dark.color(QPalette::Base));
            }
        }

        // The frame's width depends on the style in use, so it is asked for and not written as a
        // number.
        const int frame = form->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        for (QWidget* box : form->findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box)) {
                QCOMPARE(box->font().family(), large.family());
                const int line = QFontMetrics(box->font()).height();
                // What is left for a line is the height less the frame at top and bottom and two
                // more pixels. A box of 285 twips is 19 pixels high, so with a frame of 1 the line
                // may take 15, and with a frame of 2 just 13. Large theme text has to be made
                // smaller to pass.
                QVERIFY2(line <= box->height() - 2 * frame - 2,
                         qPrintable(box->objectName() + ": " + QString::number(line)));
            }
        }
        // The comments in the same font as the single-line boxes.
        QCOMPARE(Find(*form, "txtComments")->font(), Find(*form, "txtEmail")->font());
    }

    void theFacesAskedForFallBackToInstalledOnes() {
        Form1 form;
        const QString comic = QFontInfo(Find(form, "lblName")->font()).family();
        QVERIFY2(comic == "Comic Sans MS" || comic == "Comic Neue", qPrintable(comic));
        const QFont capitals = Find(form, "Label2")->font();
        // The second family is the one tried when the first is missing, and the serif hint guides
        // the choice when neither is there.
        QCOMPARE(capitals.families().value(1), QStringLiteral("EB Garamond 12 All SC"));
        QCOMPARE(capitals.styleHint(), QFont::Serif);
        const QString shown = QFontInfo(capitals).family();
        QVERIFY2(shown == "GrangeCaps" || shown == "EB Garamond 12 All SC", qPrintable(shown));
    }

    void theWindowIsFixedRedAndCarriesTheFirTree() {
        const auto form = StartForm();
        // For a top-level window pos() counts from the corner of the window's frame, while size()
        // leaves the frame out.
        QCOMPARE(form->pos(), QPoint(113, 63));
        QCOMPARE(form->size(), QSize(602, 485));
        // Equal limits are what make the window fixed; the missing maximize button below goes with
        // that.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->windowTitle(), QStringLiteral("Glimmerday List Person #  1 Of  1"));

        // Every control inside the client area, About included.
        for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // rect() and geometry() share coordinates just for direct children, hence the
            // restricted search. The lowest control, cmdAbout, starts at 6720 twips or 448 pixels
            // and is 25 high, so it ends at 473 of the 485 available.
            QVERIFY2(form->rect().contains(control->geometry()), qPrintable(control->objectName()));
        }

        const QList<QSize> sizes = form->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        const QImage icon = form->windowIcon().pixmap(QSize(32, 32)).toImage();
        for (const char* name : {"Image1", "Image2"}) {
            const QImage picture = Find<QLabel>(*form, name)->pixmap().toImage();
            QVERIFY(!picture.isNull());
            // QImage counts images of different formats as unequal even when they look the same,
            // so both sides are brought to one format first.
            QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
                     icon.convertToFormat(QImage::Format_ARGB32));
        }
        for (int side : {16, 32}) {
            const QImage image = form->windowIcon().pixmap(QSize(side, side)).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            // Pixel for pixel the picture as drawn.
            const QImage drawn(QStringLiteral(GIFTKEEPER_RESOURCES "/fir-tree-%1.xpm").arg(side));
            QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                     drawn.convertToFormat(QImage::Format_ARGB32));
            QSet<QRgb> colours;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    // Fully transparent pixels are left out, so that the empty ground around the
                    // picture doesn't count as a colour.
                    if (qAlpha(image.pixel(x, y)) != 0) {
                        colours.insert(image.pixel(x, y));
                    }
                }
            }
            QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        }
    }

    void theLabelsSitOnTheRedGroundWithoutABox() {
        const auto form = StartForm();
        const QImage shot = form->grab().toImage();
        // The screenshot is in device pixels but widget positions are logical, so points are
        // multiplied by this ratio: at 2, the point (2, 2) is read at (4, 4).
        const qreal scale = shot.devicePixelRatio();
        QCOMPARE(shot.pixelColor(QPoint(2, 2) * scale), Red);
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (label->pixmap().isNull()) {
                // Captions are set left and at the top: the top right corner is ground.
                const QPoint corner = label->geometry().topRight() + QPoint(-1, 0);
                // A label that painted a background of its own would show it at this corner.
                // topRight() already lies inside the label and one more pixel is taken off:
                // lblName, 33 wide from 33, is read at x 64.
                QVERIFY2(shot.pixelColor(corner * scale) == Red, qPrintable(label->objectName()));
            }
        }
    }

    void focusStartsInNameAndTabFollowsTheOrder() {
        const auto form = StartForm();
        // Without an active window there is no focus widget, and the key presses below would have
        // nothing to go to.
        QVERIFY(form->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), Find(*form, "txtName"));

        // Starts after txtName and ends on it, so the 21 presses pass through 14 text boxes and 7
        // buttons and prove that the order closes into a ring.
        const QStringList order = {
            "txtAge",      "txtRelation", "txtHome",  "txtWork",     "txtEmail",  "txtShirt",
            "txtW",        "txtL",        "txtShoes", "txtRing",     "txtCoat",   "txtHat",
            "txtComments", "cmdNew",      "cmdNext",  "cmdPrevious", "cmdSearch", "cmdDelete",
            "cmdExit",     "cmdAbout",    "txtName"};
        QStringList visited;
        for (int step = 0; step < order.size(); ++step) {
            // The key goes to whichever control has the focus at that moment, so each step depends
            // on the last. It also shows that Tab leaves the comments box instead of being typed
            // into it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
    }

    void textBoxesStopAtTheFieldWidth_data() {
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("width");
        const struct {
            const char* Name;
            Field Shows;
            int Width;
        } boxes[] = {
            {"txtName", Field::Name, 40},
            {"txtAge", Field::Age, 3},
            {"txtRelation", Field::Relation, 40},
            {"txtHome", Field::HomePhone, 40},
            {"txtWork", Field::WorkPhone, 40},
            {"txtEmail", Field::EMail, 40},
            {"txtShirt", Field::Shirt, 40},
            {"txtW", Field::PantsWaist, 3},
            {"txtL", Field::PantsLength, 3},
            {"txtShoes", Field::Shoes, 5},
            {"txtRing", Field::Ring, 5},
            {"txtCoat", Field::Coat, 40},
            {"txtHat", Field::Hat, 5},
            {"txtComments", Field::Comments, 500},
        };
        for (const auto& box : boxes) {
            QTest::newRow(box.Name) << box.Shows << box.Width;
        }
    }

    void textBoxesStopAtTheFieldWidth() {
        QFETCH(Field, field);
        QFETCH(int, width);
        Form1 form;
        QWidget* box = Find(form, QTest::currentDataTag());
        // Types one character more than fits and expects the last to be refused: txtAge gets four
        // and keeps three. Letters are used for the number-like fields too, so it is the length
        // alone that is limited.
        QTest::keyClicks(box, QString(width + 1, u'x'));
        // Reading back through FieldText with the row's Field also proves that the box is tied to
        // the right field, not just that it stops typing.
        QCOMPARE(QString::fromStdU16String(form.FieldText(field)), QString(width, u'x'));
    }

    // Line breaks are stored as CR LF and so take two of the 500 characters.
    void commentsHoldFiveHundredStoredCharacters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted");  // null: press Enter instead
        QTest::addColumn<QString>("stored");

        // One short of the limit: there is room for a letter but not for a line break.
        const QString a499(499, u'a');
        const QString b600(600, u'b');
        QTest::newRow("paste of 600") << QString() << false << b600 << b600.left(500);
        // The box is full before the paste, so this passes just if the selected text being
        // replaced is counted as freed room.
        QTest::newRow("paste over the whole text")
            << QString(500, u'a') << true << b600 << b600.left(500);
        // After 498 characters the c makes 499 and the break would need two more, 501 in all. It
        // is refused whole, never as half a CR LF, and the d behind it is dropped too although it
        // would fit.
        QTest::newRow("pasted line break kept whole")
            << QString(498, u'a') << false << QStringLiteral("c\r\nd") << QString(498, u'a') + "c";
        QTest::newRow("Enter with one left") << a499 << false << QString() << a499;
        // The break takes exactly the last two places, 498 + 2 = 500, so it is accepted.
        QTest::newRow("Enter with two left")
            << QString(498, u'a') << false << QString() << QString(498, u'a') + "\r\n";
    }

    void commentsHoldFiveHundredStoredCharacters() {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(QString, stored);

        Form1 form;
        auto* comments = Find<MultiLineTextBox>(form, "txtComments");
        comments->SetStoredText(before);
        // Puts the cursor behind the existing text so that Enter or the paste adds to it; the
        // selection, where wanted, has to be made after this, since moving the cursor would clear
        // it.
        comments->moveCursor(QTextCursor::End);
        if (selectAll) {
            comments->selectAll();
        }
        // A null string means Enter, which differs from an empty one; a row that pastes must
        // therefore give a string that is not null.
        if (pasted.isNull()) {
            QTest::keyClick(comments, Qt::Key_Return);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(comments, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(QString::fromStdU16String(form.FieldText(Field::Comments)), stored);

        // Full now: one more character is refused.
        if (stored.size() == 500) {
            // Reached just by the rows that end at 500; the two that end at 499 still have room
            // for this letter.
            QTest::keyClick(comments, Qt::Key_Z);
            QCOMPARE(static_cast<int>(form.FieldText(Field::Comments).size()), 500);
        }
    }

    void countdownShowsFromTheFirstTick() {
        // A clock one day, two hours, three minutes and four seconds before Glimmerday.
        const std::time_t glimmerday = static_cast<std::time_t>(SecondsUntilGlimmerday(0));
        // 93784 is 86400 + 7200 + 180 + 4 seconds. The clock returns the same time at each call,
        // yet the text must go from 4 seconds to 3, so the window has to count down by its own
        // ticks and not by reading the clock anew.
        const auto form = StartForm([=] { return glimmerday - 93784; });
        auto* countdown = Find<QLabel>(*form, "Label1");
        auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // The label is still empty before the first tick, as the layout rows expect of Label1.
        QCOMPARE(countdown->text(), QString());

        // Runs the event loop until the text matches or five seconds pass. The texts must be
        // awaited in this order, as each one stands for about a second.
        QTRY_COMPARE_WITH_TIMEOUT(countdown->text(),
                                  QStringLiteral("1 Days, 2 Hours, 3 Minutes, 4 Seconds"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(countdown->text(),
                                  QStringLiteral("1 Days, 2 Hours, 3 Minutes, 3 Seconds"), 5000);
    }

    // The count runs by the calendar: summer time between now and the day adds no hour. The zone
    // stays while the window ticks, as a desktop's does.
    void countdownCountsByTheCalendar_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("now");
        // For noon on 1 July in Berlin the expected text is 176 days and 12 hours, up to midnight
        // at the start of 25 December. The seconds that really pass make 176 days and 13 hours,
        // because the clocks go back in between.
        QTest::addColumn<QString>("shown");
        // The rule is spelled out in POSIX form, so the test doesn't depend on the zone files of
        // the machine. The sign counts westwards: -1 is one hour ahead of UTC.
        const QByteArray berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
        // 2026-07-01 12:00 summer time.
        QTest::newRow("Berlin in summer")
            << berlin << qint64(1782900000)
            << QStringLiteral("176 Days, 12 Hours, 0 Minutes, 0 Seconds");
        // 2026-10-25 02:30 in winter time, the second time the clocks show it.
        QTest::newRow("Berlin, the doubled hour again")
            << berlin << qint64(1792891800)
            << QStringLiteral("60 Days, 21 Hours, 30 Minutes, 0 Seconds");
        // 1999-07-01 00:00 summer time in New York.
        QTest::newRow("New York in summer 1999")
            << QByteArray("EST5EDT,M4.1.0,M10.5.0") << qint64(930801600)
            << QStringLiteral("177 Days, 0 Hours, 0 Minutes, 0 Seconds");
    }

    void countdownCountsByTheCalendar() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, now);
        QFETCH(QString, shown);
        // Restored however the test ends.
        struct ZoneGuard {
            // The members read the environment when the guard is made, so it has to stand before
            // the zone is changed. It also outlives the form declared after it, which keeps the
            // zone in place until the window is gone.
            QByteArray Previous = qgetenv("TZ");
            // Kept apart from the value because qgetenv gives an empty array both for an unset
            // variable and for an empty one, and these must be restored differently.
            bool HadZone = qEnvironmentVariableIsSet("TZ");
            ~ZoneGuard() {
                if (HadZone) {
                    qputenv("TZ", Previous);
                } else {
                    qunsetenv("TZ");
                }
                // Makes the C library take up the restored zone; changing the variable alone need
                // not do that.
                tzset();
            }
        } guard;
        qputenv("TZ", zone);
        const auto form = StartForm([now] { return static_cast<std::time_t>(now); });
        QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(*form, "Label1")->text(), shown, 5000);
    }
};

}  // namespace giftkeeper

// Supplies a main() that creates a QApplication and runs the slots. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(giftkeeper::LayoutTest)
#include "layout_test.moc"
