// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command of the program on the list in the working directory, with the disk steps
// counted and, when the environment asks, one of them crashing or failing; the walk tests and
// the hostile folder tests start it as a child. What it runs, prints and reads from the
// environment is the contract in driven_commands.h.
//
//   step_driver start|new|next|previous|search|delete|exit [record]
//   step_driver import FILE
//   step_driver export csv|vcard|html FILE
//   step_driver export FILE
//   step_driver window-import FILE
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/exchange_messages.h"
#include "core/exchange_command.h"
#include "core/list_browser.h"
#include "core/list_transfers.h"
#include "disk_steps.h"
#include "driven_commands.h"
#include "support/answering_window.h"
#include "support/program_logic.h"

using namespace giftkeeper;

namespace {

constexpr int Refused = 64;

// The fault the environment plans, read before any step is taken.
struct PlannedFault {
    long Step = 0;
    const driven::FaultKind* Kind = nullptr;
};

// Nothing when no fault is planned; exits with Refused when the fault has a name it does not
// know, which would otherwise test nothing while it seemed to test something.
std::optional<PlannedFault> FaultFromEnvironment() {
    const char* step = std::getenv("GIFTKEEPER_STEP");
    const char* action = std::getenv("GIFTKEEPER_STEP_ACTION");
    if (!step || !action) {
        return std::nullopt;
    }
    const driven::FaultKind* kind = driven::FindFaultKind(action);
    if (!kind) {
        std::fprintf(stderr, "step_driver: no fault is called \"%s\"\n", action);
        std::exit(Refused);
    }
    return PlannedFault{std::atol(step), kind};
}

void PlanFromEnvironment(const std::optional<PlannedFault>& fault) {
    if (fault) {
        disk_steps::Plan(fault->Step, fault->Kind->Effect, fault->Kind->Error);
    }
    const char* run = std::getenv("GIFTKEEPER_RUN");
    if (const char* at = std::getenv("GIFTKEEPER_RUN_AT"); run && at) {
        disk_steps::PlanRun(at, run);
    } else if (const char* after = std::getenv("GIFTKEEPER_RUN_AFTER"); run && after) {
        disk_steps::PlanRun(after, run, true);
    }
    if (std::getenv("GIFTKEEPER_TRACE_READS")) {
        disk_steps::TraceReads(true);
    }
    if (const char* limit = std::getenv("GIFTKEEPER_FILE_SIZE_LIMIT")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{static_cast<rlim_t>(std::atoll(limit)), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &size);
    }
}

int PrintTrace() {
    for (const std::string& step : disk_steps::Trace()) {
        std::printf("%s\n", step.c_str());
    }
    return 0;
}

int Import(const std::string& file, const std::optional<PlannedFault>& fault) {
    ImportReport report;
    try {
        // The input is opened, and closed, outside the steps: they are the list's.
        InputSource input(file);
        PlanFromEnvironment(fault);
        disk_steps::Arm(true);
        report = ImportPeople(input, ImportRequest{file, false, nullptr}, driven::ImportChunk);
        disk_steps::Arm(false);
    } catch (const FileError& error) {
        disk_steps::Arm(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    switch (report.Outcome) {
        case ImportOutcome::ListInUse:
            std::printf("ended: the list is open in another program\n");
            return 3;
        case ImportOutcome::Failed:
        case ImportOutcome::Unreadable:
            std::printf("error: %s\n", report.Problem.c_str());
            return 2;
        default:
            return PrintTrace();
    }
}

// What a dry run of importing `file` would do: "would add N to LIST", the list's name as it is
// or as it would be created.
int DryImport(const std::string& file) {
    InputSource input(file);
    const ImportReport report = ImportPeople(input, ImportRequest{file, true, nullptr});
    if (report.Outcome == ImportOutcome::Failed || report.Outcome == ImportOutcome::Unreadable) {
        std::printf("error: %s\n", report.Problem.c_str());
        return 2;
    }
    std::printf("would add %lld to %s\n", static_cast<long long>(report.Count),
                report.ListName.c_str());
    return 0;
}

// The list exported by the core's export as `format` to `file`; a failure is printed as
// "error: <message>".
int Export(std::string_view format, const std::string& file,
           const std::optional<PlannedFault>& fault) {
    const ExportFormat chosen = format == "csv"     ? ExportFormat::Csv
                                : format == "vcard" ? ExportFormat::VCard
                                                    : ExportFormat::Html;
    PlanFromEnvironment(fault);
    disk_steps::Arm(true);
    const ExportReport report = ExportList(ExportRequest{chosen, file});
    disk_steps::Arm(false);
    if (!report.Succeeded) {
        std::printf("error: %s\n", report.Problem.c_str());
        return 2;
    }
    return PrintTrace();
}

// The list exported as CSV to `file`, as the command line does it; its messages, written to
// standard error, are printed with the steps.
int ExportAsTheCommandLine(const std::string& file, const std::optional<PlannedFault>& fault) {
    std::fflush(stdout);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    PlanFromEnvironment(fault);
    disk_steps::Arm(true);
    const int status = RunExport(ExportFormat::Csv, file);
    disk_steps::Arm(false);
    return status == 0 ? PrintTrace() : status;
}

// What window-import's preview found in its file, read before the steps are counted; the
// import then reads the file again, among the steps.
std::optional<PeopleToImport> peopleFromTheWindow;

void ImportFromTheWindow(ListBrowser& browser) {
    ListTransfers(browser).Import(*peopleFromTheWindow);
}

// Start-up alone, or start-up, the edit and `command`.
int Run(driven::BrowserCommand command, std::int32_t record,
        const std::optional<PlannedFault>& fault, const char* importFile = nullptr) {
    std::string shown;
    ProgramLogic<AnsweringWindow> program(driven::AnswerYes(&shown), driven::AnswerTheSearch());
    auto& [window, countdown, browser] = program;
    try {
        if (!command) {
            PlanFromEnvironment(fault);
            disk_steps::Arm(true);
        }
        browser.Load();
        disk_steps::Arm(false);
        if (window.Ended) {
            std::printf("ended: %s\n", shown.c_str());
            return 3;
        }
        if (!command) {
            return PrintTrace();
        }
        driven::TypeTheEdit(browser, window, record);
        if (importFile != nullptr) {
            peopleFromTheWindow = ListTransfers(browser).ReadFiles({importFile});
            if (!peopleFromTheWindow) {
                std::printf("error: %s\n", shown.c_str());
                return 2;
            }
        }
        if (const char* run = std::getenv("GIFTKEEPER_RUN");
            run && !std::getenv("GIFTKEEPER_RUN_AT") && !std::getenv("GIFTKEEPER_RUN_AFTER")) {
            [[maybe_unused]] const int status = std::system(run);
        }

        PlanFromEnvironment(fault);
        disk_steps::Arm(true);
        command(browser);
        disk_steps::Arm(false);
    } catch (const std::exception& error) {  // a FileError, or the import's report of one
        disk_steps::Arm(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    return PrintTrace();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc >= 2 ? argv[1] : "";
    const std::optional<PlannedFault> fault = FaultFromEnvironment();
    if (argc == 3 && mode == "import") {
        return Import(argv[2], fault);
    }
    if (argc == 3 && mode == "dry-import") {
        return DryImport(argv[2]);
    }
    if (argc == 4 && mode == "export") {
        return Export(argv[2], argv[3], fault);
    }
    if (argc == 3 && mode == "export") {
        return ExportAsTheCommandLine(argv[2], fault);
    }
    if (argc == 3 && mode == "window-import") {
        return Run(ImportFromTheWindow, driven::ShownRecord, fault, argv[2]);
    }
    const driven::BrowserCommand command = driven::FindCommand(mode);
    if ((argc == 2 && mode == "start") || ((argc == 2 || argc == 3) && command)) {
        return Run(command, argc == 3 ? std::atoi(argv[2]) : driven::ShownRecord, fault);
    }
    std::fprintf(stderr,
                 "usage: step_driver start|new|next|previous|search|delete|exit [record]\n"
                 "       step_driver import FILE\n"
                 "       step_driver dry-import FILE\n"
                 "       step_driver export csv|vcard|html FILE\n"
                 "       step_driver export FILE\n"
                 "       step_driver window-import FILE\n");
    return Refused;
}
