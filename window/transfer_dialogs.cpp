// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/transfer_dialogs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace giftkeeper {
namespace {

// Asks the user where people come from or go to, and shows what an import would add before it is
// carried out. The two functions each run a file dialog to its end and hand back plain paths, with
// an empty result for Cancel. The export side is driven by a table that ties a format to its
// filter text and suffix, so that the filter picked in the dialog can be traced back to a format.
// The preview dialog only displays data that it is given: it changes nothing itself, and the
// caller learns the user's decision from the dialog's result.
struct FormatChoice {
    ExportFormat Format;
    const char* Filter;
    const char* Suffix;
};

// The filter texts must differ from one another, since a chosen filter is matched to its format by
// its text.
constexpr FormatChoice FormatChoices[] = {
    {ExportFormat::Csv, "CSV, for spreadsheets and address books (*.csv)", "csv"},
    {ExportFormat::VCard, "vCard 4.0 (*.vcf)", "vcf"},
    {ExportFormat::Html, "Printable page (*.html)", "html"},
};

const FormatChoice& ChoiceOf(ExportFormat format) {
    for (const FormatChoice& choice : FormatChoices) {
        if (choice.Format == format) {
            return choice;
        }
    }
    // A format without an entry in the table is offered as the first one, CSV.
    return FormatChoices[0];
}

// The size is passed along, so a zero byte inside the text does not cut it short.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QStringList AskForImportFiles(QWidget* window) {
    QFileDialog dialog(window, QStringLiteral("Import people"));
    dialog.setObjectName(QStringLiteral("importFileDialog"));
    dialog.setAccessibleName(QStringLiteral("Import people from vCard or CSV files"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("vCard and CSV files (*.vcf *.vcard *.csv)"),
                           QStringLiteral("vCard files (*.vcf *.vcard)"),
                           QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

// `formats` must not be empty, as its first entry gives the suffix at the start. The filters are
// built in the same order, so one index serves both lists.
std::optional<ExportDestination> AskForExportFile(QWidget* window, const QString& title,
                                                  const QString& suggestedName,
                                                  const std::vector<ExportFormat>& formats) {
    QFileDialog dialog(window, title);
    dialog.setObjectName(QStringLiteral("exportFileDialog"));
    dialog.setAccessibleName(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (ExportFormat format : formats) {
        filters << QString::fromLatin1(ChoiceOf(format).Filter);
    }
    dialog.setNameFilters(filters);
    // The dialog appends this suffix to a name typed without one.
    dialog.setDefaultSuffix(QString::fromLatin1(ChoiceOf(formats.front()).Suffix));
    dialog.selectFile(suggestedName + QLatin1Char('.') +
                      QString::fromLatin1(ChoiceOf(formats.front()).Suffix));
    // Another format, another suffix on the name typed so far.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters, &formats, &suggestedName](const QString& filter) {
                         const qsizetype index = filters.indexOf(filter);
                         if (index < 0) {
                             return;
                         }
                         const QString suffix =
                             QString::fromLatin1(ChoiceOf(formats[std::size_t(index)]).Suffix);
                         const QStringList typed = dialog.selectedFiles();
                         // Only the last suffix is dropped: "gifts.old.csv" becomes "gifts.old",
                         // and picking vCard then gives "gifts.old.vcf".
                         const QString base = typed.isEmpty()
                                                  ? suggestedName
                                                  : QFileInfo(typed.front()).completeBaseName();
                         dialog.setDefaultSuffix(suffix);
                         dialog.selectFile(base + QLatin1Char('.') + suffix);
                     });
    // The lambda above holds references to locals and parameters; they stay valid because exec
    // returns only after the dialog has closed.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // indexOf gives -1 for a filter that is not in the list, which the lower bound of 0 turns into
    // the first format. The filter decides the format, whatever suffix the name has.
    const qsizetype index = std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0);
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().front());
    return ExportDestination{path.toStdString(), formats[std::size_t(index)]};
}

ImportPreviewDialog::ImportPreviewDialog(const ImportPreview& preview, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("importPreview"));
    setWindowTitle(QStringLiteral("Import people"));
    setAccessibleName(QStringLiteral("Import people: preview"));
    auto* layout = new QVBoxLayout(this);

    const qsizetype count = static_cast<qsizetype>(preview.Names.size());
    // The preview's texts come in three encodings: list name and folder as file name bytes,
    // people's names as UTF-16, notes as UTF-8. Each needs its own conversion.
    const QString listName = QFile::decodeName(QByteArray::fromStdString(preview.ListName));
    const QString folder = QFile::decodeName(QByteArray::fromStdString(preview.ListFolder));
    const QString first = QString::number(preview.FirstRecord);
    // The last record is inclusive: 3 people from record 12 on are records 12 to 14. All values go
    // into one arg call, so a "%1" inside a list or folder name is not taken for a placeholder.
    auto* heading = new QLabel(
        count == 1
            ? QStringLiteral("1 person will be added to the list %1 in %2, as record %3:")
                  .arg(listName, folder, first)
            : QStringLiteral("%1 people will be added to the list %2 in %3, as records %4 to %5:")
                  .arg(QString::number(count), listName, folder, first,
                       QString::number(preview.FirstRecord + count - 1)),
        this);
    heading->setObjectName(QStringLiteral("importHeading"));
    // Otherwise the label would guess the format, and a name that looks like markup could be
    // rendered as such.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* people = new QListWidget(this);
    people->setObjectName(QStringLiteral("importPeople"));
    people->setAccessibleName(QStringLiteral("People to import"));
    for (qsizetype index = 0; index < count; ++index) {
        const QString name = QString::fromStdU16String(preview.Names[std::size_t(index)]);
        // A person without a name still gets a visible row, which keeps rows and record numbers in
        // step.
        const QString shown = name.isEmpty() ? QStringLiteral("(no name)") : name;
        // Constructing the item with the list as parent appends it and makes the list its owner.
        auto* row = new QListWidgetItem(shown, people);
        row->setData(Qt::AccessibleTextRole,
                     QStringLiteral("%1, record %2")
                         .arg(shown, QString::number(preview.FirstRecord + index)));
    }
    if (count > 0) {
        people->setCurrentRow(0);
    }
    heading->setBuddy(people);
    layout->addWidget(people, 2);

    if (!preview.Notes.empty()) {
        auto* notesLabel = new QLabel(QStringLiteral("&Notes:"), this);
        auto* notes = new QPlainTextEdit(this);
        notes->setObjectName(QStringLiteral("importNotes"));
        notes->setAccessibleName(QStringLiteral("Notes on the import"));
        notes->setReadOnly(true);
        // Tab moves on to the buttons instead of being held by the text box.
        notes->setTabChangesFocus(true);
        QString text;
        for (const std::string& note : preview.Notes) {
            text += FromUtf8(note) + QLatin1Char('\n');
        }
        // Takes off the line break after the last note, which would show as an empty line. The
        // text has at least that one character, since there is at least one note here.
        text.chop(1);
        notes->setPlainText(text);
        notesLabel->setBuddy(notes);
        layout->addWidget(notesLabel);
        layout->addWidget(notes, 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* import =
        buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName(QStringLiteral("importButton"));
    import->setDefault(true);
    // The button box only sends signals; these connections close the dialog and set the result
    // that exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 360);
}

}  // namespace giftkeeper
