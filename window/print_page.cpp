// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/print_page.h"

#include <QAbstractTextDocumentLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace giftkeeper {
namespace {

// Each person's block on the page opens with the person's name as a second-level heading.
bool StartsAPerson(const QTextBlock& block) {
    return block.blockFormat().headingLevel() == 2;
}

// Where a person's lines begin and end on the laid-out document.
struct Extent {
    qreal Top = 0;
    qreal Bottom = 0;
};

Extent ExtentOf(const QTextDocument& document, const QTextBlock& start) {
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    Extent extent{layout->blockBoundingRect(start).top(), 0};
    for (QTextBlock block = start; block.isValid(); block = block.next()) {
        if (block != start && StartsAPerson(block)) {
            break;
        }
        // The empty block that closes the document is no part of anyone.
        if (block.length() > 1 || document.frameAt(block.position()) != document.rootFrame()) {
            extent.Bottom = std::max(extent.Bottom, layout->blockBoundingRect(block).bottom());
        }
    }
    return extent;
}

int PageOf(qreal y, qreal pageHeight) {
    return static_cast<int>(std::floor(y / pageHeight));
}

QSizeF PageSizeOf(const QPrinter& printer) {
    return QSizeF(printer.width(), printer.height());
}

}  // namespace

void LayOutInPages(QTextDocument& document, const QSizeF& pageSize) {
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPageSize(pageSize);

    std::vector<QTextBlock> people;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (StartsAPerson(block)) {
            people.push_back(block);
        }
    }
    // In order, since a person moved to the next page moves everyone after. The layout is
    // finished before each look: the toolkit lays out lazily, and a look at blocks not yet laid
    // out again gives their old places.
    const qreal usable = pageSize.height() - 2 * document.documentMargin();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    (void)layout->documentSize();
    for (const QTextBlock& person : people) {
        const Extent extent = ExtentOf(document, person);
        const bool split =
            PageOf(extent.Top, pageSize.height()) != PageOf(extent.Bottom - 0.5, pageSize.height());
        if (split && extent.Bottom - extent.Top <= usable) {
            QTextBlockFormat format = person.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(person).setBlockFormat(format);
            (void)layout->documentSize();
        }
    }
}

void PrintOn(const QString& html, QPrinter& printer) {
    QTextDocument document;
    // Laid out in the printer's own units, so that what is measured is what is printed.
    document.documentLayout()->setPaintDevice(&printer);
    document.setHtml(html);
    LayOutInPages(document, PageSizeOf(printer));
    document.print(&printer);
}

void PrintWithDialog(const QString& html, QWidget* window) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, window);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setAccessibleName(QStringLiteral("Print the gift list"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() == QDialog::Accepted) {
        PrintOn(html, printer);
    }
}

void PrintWithPreview(const QString& html, QWidget* window) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, window);
    preview.setObjectName(QStringLiteral("printPreview"));
    preview.setAccessibleName(QStringLiteral("Print preview of the gift list"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&html](QPrinter* shown) { PrintOn(html, *shown); });
    preview.exec();
}

}  // namespace giftkeeper
