// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs of importing and exporting: the file dialogs, and the preview that shows who an
// import will add before anything is written. Qt's own buttons keep the desktop's language; the
// program's texts are its own.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/window_operations.h"

class QWidget;

namespace giftkeeper {

// The CSV and vCard files to import; empty on Cancel.
QStringList AskForImportFiles(QWidget* window);

// The file to export to, and its format, from a save dialog that offers `formats` and opens
// on `suggestedName` with the first format's suffix; nothing on Cancel.
std::optional<ExportDestination> AskForExportFile(QWidget* window, const QString& title,
                                                  const QString& suggestedName,
                                                  const std::vector<ExportFormat>& formats);

// The preview of an import: the list's folder and name, one row per person, the notes, and
// the buttons Import and Cancel.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT

  public:
    ImportPreviewDialog(const ImportPreview& preview, QWidget* parent);
};

}  // namespace giftkeeper
