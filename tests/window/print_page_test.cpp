// SPDX-License-Identifier: GPL-3.0-or-later
// The printable page laid out in pages: no person split across two when one page holds them,
// and no line wider than the page, however long a word.
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>
#include <string>

#include "exchange/html_page.h"
#include "window/print_page.h"

namespace giftkeeper {
namespace {

// Builds lists of made-up people, has HtmlPageWriter turn them into HTML, loads that into a
// QTextDocument and lets LayOutInPages break it into pages, then measures where the blocks landed.
// The measuring relies on the page's shape: a heading of level 2 opens a person, and an empty
// block or the next such heading ends them. Page numbers come from a block's vertical position
// divided by the page height, so they count from 0.
PersonRecord Person(const std::string& name, const std::string& comments) {
    PersonRecord person;
    // Widened byte by byte, which is right for ASCII only: a letter of two bytes in UTF-8 would
    // become two characters.
    person.LeftSet(Field::Name, std::u16string(name.begin(), name.end()));
    person.LeftSet(Field::Comments, std::u16string(comments.begin(), comments.end()));
    return person;
}

QString Page(int people, const std::string& comments, const std::string& name = "Person") {
    HtmlPageWriter writer;
    std::string page;
    writer.Begin(page);
    for (int index = 1; index <= people; ++index) {
        writer.Write(Person(name + " " + std::to_string(index), comments), page);
    }
    writer.End(page);
    return QString::fromStdString(page);
}

// The pages a person's lines lie on, first and last, by the block of their name.
std::pair<int, int> PagesOf(const QTextDocument& document, const QTextBlock& name) {
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal height = document.pageSize().height();
    const qreal top = layout->blockBoundingRect(name).top();
    qreal bottom = layout->blockBoundingRect(name).bottom();
    // An empty block still has length 1, its separator, so a length above 1 means text.
    for (QTextBlock block = name.next();
         block.isValid() && block.blockFormat().headingLevel() != 2 && block.length() > 1;
         block = block.next()) {
        bottom = std::max(bottom, layout->blockBoundingRect(block).bottom());
    }
    // Half a pixel less keeps a bottom that lies just on a page's end on that page: at a height of
    // 700, a bottom of 700 gives 699.5 / 700, page 0, and not page 1.
    return {int(std::floor(top / height)), int(std::floor((bottom - 0.5) / height))};
}

}  // namespace

class PrintPageTest : public QObject {
    Q_OBJECT

  private slots:
    void everyPersonWhoFitsIsOnOnePage_data() {
        QTest::addColumn<int>("people");
        QTest::addColumn<QString>("comments");
        QTest::newRow("short entries") << 60 << QString("likes tea");
        QTest::newRow("long comments") << 25 << QString("a few words more ").repeated(25);
        QTest::newRow("lines of comments") << 25 << QString("one\r\ntwo\r\nthree\r\nfour\r\n");
    }

    void everyPersonWhoFitsIsOnOnePage() {
        QFETCH(int, people);
        QFETCH(QString, comments);
        QTextDocument document;
        document.setHtml(Page(people, comments.toStdString()));
        LayOutInPages(document, QSizeF(500, 700));
        (void)document.documentLayout()->documentSize();
        // Counted because a page without such headings would pass the loop with nothing checked.
        int named = 0;
        int lastPage = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() == 2) {
                ++named;
                const auto [first, last] = PagesOf(document, block);
                QVERIFY2(first == last, qPrintable(block.text()));
                lastPage = last;
            }
        }
        QCOMPARE(named, people);
        QVERIFY(lastPage >= 2);  // the cases do fill several pages
    }

    void aLongWordIsBrokenToTheWidthOfThePage() {
        QTextDocument document;
        // Neither word has a space to break at, so a layout that breaks at spaces alone would come
        // out wider than 300.
        document.setHtml(Page(2, std::string(480, 'w'), std::string(38, 'N')));
        LayOutInPages(document, QSizeF(300, 400));
        QVERIFY2(document.documentLayout()->documentSize().width() <= 300,
                 qPrintable(QString::number(document.documentLayout()->documentSize().width())));
    }
};

}  // namespace giftkeeper

// Text layout needs fonts and so an application object, which this main creates before the tests
// run.
QTEST_MAIN(giftkeeper::PrintPageTest)
#include "print_page_test.moc"
