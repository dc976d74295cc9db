// SPDX-License-Identifier: GPL-3.0-or-later
// The printable page on paper. The toolkit's text document reads the export's HTML but not its
// page rules, so the document does their work itself: each person starts a new page when it
// would otherwise be split across two and fits on one, and a word too long for the line is
// broken where it must be.
#pragma once

#include <QSizeF>
#include <QString>

class QPrinter;
class QTextDocument;
class QWidget;

namespace giftkeeper {

// Lays out `document`, read from the printable page, in pages of `pageSize` (in the document's
// units), the people kept whole and long words broken.
void LayOutInPages(QTextDocument& document, const QSizeF& pageSize);

// Prints the printable page `html` on `printer`, laid out in its pages.
void PrintOn(const QString& html, QPrinter& printer);

// The print dialog (with printing to a PDF file), or the print preview, on `window`; prints the
// page when the user asks it to.
void PrintWithDialog(const QString& html, QWidget* window);
void PrintWithPreview(const QString& html, QWidget* window);

}  // namespace giftkeeper
