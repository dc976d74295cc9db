// SPDX-License-Identifier: GPL-3.0-or-later
// Giftkeeper's entry: the command line, then the application, its one window, start-up and the
// event loop. The list lives in the working directory.
#include <QApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/exchange_messages.h"
#include "core/list_transfers.h"
#include "window/main_window.h"
#include "window/toolkit_translation.h"

int main(int argc, char* argv[]) {
    // Answered before any display is opened or the folder is touched.
    const giftkeeper::ParsedCommandLine commandLine = giftkeeper::ParseCommandLine(argc, argv);
    if (const std::optional<int> status = giftkeeper::AnswerCommandLine(commandLine)) {
        return *status;
    }

    // Files to import, as a file manager passes them: only those that --import reads; any other
    // argument is the wrong command line it always was. Named absolutely, since a window that
    // already has the list may be asked to open them, from its own folder.
    std::vector<std::string> filesToOpen;
    for (const std::string& file : commandLine.Request.Files) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        if (error || !giftkeeper::IsImportableFile(file)) {
            std::fprintf(stderr,
                         "giftkeeper: extra operand '%s'\nTry 'giftkeeper --help' for more "
                         "information.\n",
                         file.c_str());
            return 2;
        }
        filesToOpen.push_back(absolute.string());
    }

    // A write past a file size limit (one set by the desktop session, or prlimit) raises
    // SIGXFSZ, which by default kills at once: no message, the edit on screen lost. Ignored, the
    // write fails with EFBIG and the window reports it as any failing write, naming the file.
    std::signal(SIGXFSZ, SIG_IGN);

    // The command-line side runs without the toolkit and without a display.
    const giftkeeper::CommandLineRequest& request = commandLine.Request;
    if (request.Export) {
        return giftkeeper::RunExport(*request.Export, request.Output.value_or(""));
    }
    if (request.ImportFile) {
        return giftkeeper::RunImport(*request.ImportFile, request.DryRun);
    }

    // Qt sees only its own options; it keeps argc and argv for as long as it runs.
    std::vector<char*> toolkitArguments = commandLine.ToolkitArguments;
    int toolkitArgc = static_cast<int>(toolkitArguments.size()) - 1;
    QApplication app(toolkitArgc, toolkitArguments.data());
    QApplication::setApplicationName(QStringLiteral("glimmerday"));
    // No display name: Qt would append it to every title bar, and the captions and box titles
    // are the program's own exact texts. Desktops take the name "Giftkeeper" from the entry.
    QApplication::setDesktopFileName(QStringLiteral(GIFTKEEPER_APP_ID));
    // The standard buttons in the desktop's language; the program's own texts stay as they are.
    giftkeeper::InstallToolkitTranslation(app);

    giftkeeper::Form1 form;
    QObject::connect(&form, &giftkeeper::Form1::Ended, &app, &QCoreApplication::exit);
    form.SetFilesToOpen(filesToOpen);
    form.Load();
    if (form.HasEnded()) {
        return form.ExitStatus();
    }
    form.show();
    form.OpenFilesGiven();
    app.exec();
    // The window's status, not the loop's: closing the last window also ends the loop.
    return form.ExitStatus();
}
