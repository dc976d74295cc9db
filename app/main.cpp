// SPDX-License-Identifier: GPL-3.0-or-later
// Giftkeeper's entry: the command line, then the application, its one window, start-up and the
// event loop. The list lives in the working directory.
#include <QApplication>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/exchange_messages.h"
#include "core/list_transfers.h"
#include "list/standard_streams.h"
#include "window/main_window.h"
#include "window/toolkit_translation.h"

namespace {

const char NoDisplay[] =
    "giftkeeper: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)";

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Whether the user named Qt's platform, with QT_QPA_PLATFORM or -platform: then it is Qt's to
// tell whether a display is needed.
bool PlatformChosen(const std::vector<char*>& toolkitArguments) {
    if (IsSet("QT_QPA_PLATFORM")) {
        return true;
    }
    for (const char* argument : toolkitArguments) {
        if (argument != nullptr && std::strcmp(argument, "-platform") == 0) {
            return true;
        }
    }
    return false;
}

// What Qt says while it opens the display, held back until it is known whether it could: where it
// cannot, the program says why in its own words rather than Qt's advice to reinstall it.
std::vector<std::string>& HeldBackMessages() {
    static std::vector<std::string> messages;
    return messages;
}

void HoldBackToolkitMessage(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    std::string line;
    if (context.category != nullptr && std::strcmp(context.category, "default") != 0) {
        line = std::string(context.category) + ": ";
    }
    line += message.toLocal8Bit().toStdString();
    if (type != QtFatalMsg) {
        HeldBackMessages().push_back(std::move(line));
        return;
    }
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s\n", NoDisplay);
    } else {
        std::string named;
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (IsSet(variable)) {
                named += std::string(named.empty() ? "" : " or ") + variable + '=' +
                         std::getenv(variable);
            }
        }
        std::fprintf(stderr, "giftkeeper: cannot open the display named by %s\n", named.c_str());
    }
    // Nothing is open yet, and nothing to save: no abort, no core dump.
    std::_Exit(EXIT_FAILURE);
}

// The toolkit on the display, or the reason there is none, and status 1.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldBackToolkitMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const std::string& line : HeldBackMessages()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    HeldBackMessages().clear();
    return app;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything is opened: a closed standard stream must not lend its number to the list.
    giftkeeper::HoldClosedStandardStreams();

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
    if (!PlatformChosen(toolkitArguments) && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s\n", NoDisplay);
        return EXIT_FAILURE;
    }
    int toolkitArgc = static_cast<int>(toolkitArguments.size()) - 1;
    const std::unique_ptr<QApplication> application =
        OpenDisplay(toolkitArgc, toolkitArguments.data());
    QApplication& app = *application;
    QApplication::setApplicationName(QStringLiteral("glimmerday"));
    // No display name: Qt would append it to every title bar, and the captions and box titles
    // are the program's own exact texts. Desktops take the name "Giftkeeper" from the entry.
    QApplication::setDesktopFileName(QStringLiteral(GIFTKEEPER_APP_ID));
    // The standard buttons in the desktop's language; the program's own texts stay as they are.
    giftkeeper::InstallToolkitTranslation(app);

    giftkeeper::Form1 form;
    QObject::connect(&form, &giftkeeper::Form1::Ended, &app, &QCoreApplication::exit);
    form.SetFilesToOpen(filesToOpen);
    // The other ways a desktop ends a program, each saving the record on screen first.
    using Closing = giftkeeper::Form1::Closing;
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.CloseWithoutAsking(Closing::BySession); });
    const giftkeeper::EndSignals endSignals;
    QObject::connect(&endSignals, &giftkeeper::EndSignals::Received, &form,
                     [&form] { form.CloseWithoutAsking(Closing::BySignal); });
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
