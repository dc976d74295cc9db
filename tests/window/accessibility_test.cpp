// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader learns of the window, read through the toolkit's accessibility interface
// as assistive technology reads it: the names of the boxes and buttons, the labels that stand
// for each box, the countdown and the pictures.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include "window_test_support.h"

namespace giftkeeper {
namespace {

QAccessibleInterface* Accessible(Form1& form, const char* name) {
    QWidget* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The captions of the labels that the toolkit reports as labelling `control`.
QStringList LabelCaptions(QAccessibleInterface* control) {
    QStringList captions;
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        captions.append(label->text(QAccessible::Name));
    }
    captions.sort();
    return captions;
}

}  // namespace

// The window is built but not started, so no list is read or made.
class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTextBoxSaysWhatItHoldsAndHasItsLabel_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("labels");
        const auto row = [](const char* box, const char* name, QStringList labels) {
            labels.sort();
            QTest::newRow(box) << box << name << labels;
        };
        row("txtName", "Name", {"Name:"});
        row("txtAge", "Age", {"Age:"});
        row("txtRelation", "Relation", {"Relation:"});
        row("txtHome", "Home phone", {"Home:"});
        row("txtWork", "Work phone", {"Work:"});
        row("txtEmail", "E-Mail", {"E-Mail:"});
        row("txtComments", "Comments", {"Comments:"});
        row("txtShirt", "Shirt", {"Shirt:"});
        row("txtW", "Pants waist", {"Pants:", "W"});
        row("txtL", "Pants length", {"L"});
        row("txtShoes", "Shoes", {"Shoes:"});
        row("txtHat", "Hat", {"Hat:"});
        row("txtRing", "Ring", {"Ring:"});
        row("txtCoat", "Coat", {"Coat:"});
    }
    void everyTextBoxSaysWhatItHoldsAndHasItsLabel() {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QStringList, labels);
        Form1 form;
        form.SetFieldText(Field::Name, u"Ann");  // a box's contents never become its name
        QAccessibleInterface* control = Accessible(form, qPrintable(box));
        QVERIFY(control);
        QCOMPARE(control->role(), QAccessible::EditableText);
        QCOMPARE(control->text(QAccessible::Name), name);
        QCOMPARE(LabelCaptions(control), labels);
    }

    void buttonsAreNamedByTheirCaptions() {
        Form1 form;
        for (auto [button, caption] :
             {std::pair{"cmdNew", "New"}, std::pair{"cmdNext", "Next"},
              std::pair{"cmdPrevious", "Previous"}, std::pair{"cmdSearch", "Search"},
              std::pair{"cmdDelete", "Delete"}, std::pair{"cmdExit", "Exit"},
              std::pair{"cmdAbout", "About"}}) {
            QAccessibleInterface* control = Accessible(form, button);
            QVERIFY2(control, button);
            QCOMPARE(control->role(), QAccessible::Button);
            QCOMPARE(control->text(QAccessible::Name), QString::fromLatin1(caption));
        }
    }

    // The time left is the label's text, which a screen reader reads as its name, tick by tick.
    void theCountdownReadsAsTheTimeLeft() {
        Form1 form;
        QAccessibleInterface* countdown = Accessible(form, "Label1");
        QVERIFY(countdown);
        QCOMPARE(countdown->text(QAccessible::Description),
                 QStringLiteral("Time left until Glimmerday"));
        for (const char16_t* text :
             {u"1 Days, 2 Hours, 3 Minutes, 4 Seconds", u"1 Days, 2 Hours, 3 Minutes, 3 Seconds"}) {
            form.SetCountdownText(text);
            QCOMPARE(countdown->text(QAccessible::Name), QString::fromStdU16String(text));
        }
    }

    void thePicturesAreDescribed() {
        Form1 form;
        for (const char* picture : {"Image1", "Image2"}) {
            QAccessibleInterface* control = Accessible(form, picture);
            QVERIFY2(control, picture);
            QCOMPARE(control->text(QAccessible::Description),
                     QStringLiteral("A decorated fir tree"));
        }
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::AccessibilityTest)
#include "accessibility_test.moc"
