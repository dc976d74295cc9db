// SPDX-License-Identifier: GPL-3.0-or-later
// A text longer than its box, put there by the program at start-up, after Next or after a
// Search, shows from its first character, with the cursor before it.
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "window_test_support.h"

Q_DECLARE_METATYPE(giftkeeper::Field)

namespace giftkeeper {

class ShownTextTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void aLongTextShowsItsStart_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("when");

        const struct {
            const char* Box;
            giftkeeper::Field Field;
            QByteArray Text;
        } boxes[] = {
            {"txtName", Field::Name, "Maximiliane Wilhelmine von Hohenzollern"},
            {"txtWork", Field::WorkPhone, "030 555 0199 Durchwahl 12 (Sekretariat)"},
            {"txtEmail", Field::EMail, "e.mueller@verwaltung.beispielstadt.de"},
        };
        for (const auto& box : boxes) {
            for (const char* when : {"start-up", "Next", "Search"}) {
                QTest::addRow("%s at %s", box.Box, when)
                    << QString::fromLatin1(box.Box) << box.Field << box.Text
                    << QString::fromLatin1(when);
            }
        }
    }

    void aLongTextShowsItsStart() {
        QFETCH(QString, box);
        QFETCH(Field, field);
        QFETCH(QByteArray, text);
        QFETCH(QString, when);

        // The record with the long text is first at start-up, second otherwise; a Search
        // finds it by the name "Zed" unless the name is the long text.
        QByteArray wanted = RecordArray({{field, text}});
        if (field != Field::Name) {
            wanted = RecordArray({{Field::Name, "Zed"}, {field, text}});
        }
        WriteList(when == QLatin1String("start-up") ? wanted + NamedRecordArray("Ann")
                                                    : NamedRecordArray("Ann") + wanted);
        const auto form = StartForm();
        BoxAnswerer user(form.get());
        if (when == QLatin1String("Next")) {
            QTest::mouseClick(Find<QPushButton>(*form, "cmdNext"), Qt::LeftButton);
        } else if (when == QLatin1String("Search")) {
            user.Type(field == Field::Name ? QString::fromLatin1(text) : QStringLiteral("zed"));
            QTest::mouseClick(Find<QPushButton>(*form, "cmdSearch"), Qt::LeftButton);
        }

        auto* line = Find<QLineEdit>(*form, box.toLatin1().constData());
        QCOMPARE(line->text(), QString::fromLatin1(text));
        QVERIFY2(QFontMetrics(line->font()).horizontalAdvance(line->text()) > line->width(),
                 "the text must be longer than its box");
        QCOMPARE(line->cursorPosition(), 0);
        // Painted, the box scrolls to its cursor: before the first character, it is where a
        // box of a short text has it, far to the right of where it would be were the view at
        // the end.
        QLineEdit shortText(QStringLiteral("Ann"), form.get());
        shortText.setFont(line->font());
        shortText.setGeometry(line->geometry());
        shortText.setCursorPosition(0);
        (void)shortText.grab();
        (void)line->grab();
        QCOMPARE(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                 shortText.inputMethodQuery(Qt::ImCursorRectangle).toRect().left());
        QCOMPARE(user.Unused(), 0);
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::ShownTextTest)
#include "shown_text_test.moc"
