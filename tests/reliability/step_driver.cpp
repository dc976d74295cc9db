// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command of the program on the list in the working directory, with the disk steps
// counted and, when asked, one of them crashing or failing. The walk tests start it as a child.
//
//   step_driver start|new|next|previous|search|delete|exit [record]
//   step_driver import FILE
//
// "start" counts the steps of start-up itself and runs no command. "import" reads the people of
// FILE, then counts the steps of adding them to the list, the lock and the list's opening among
// them, as the command line's --import does. Otherwise, before the command
// it shows record 2, or the one given, and types "Edited" as its name. The environment chooses
// the fault: GIFTKEEPER_STEP=n with GIFTKEEPER_STEP_ACTION=crash|ENOSPC|EIO|EXDEV|short, and
// GIFTKEEPER_FILE_SIZE_LIMIT=bytes for a file size limit (with SIGXFSZ ignored);
// GIFTKEEPER_TRACE_READS=1 adds the command's reads to the trace. GIFTKEEPER_RUN=<shell command>
// is another program acting meanwhile: just before the command, or with GIFTKEEPER_RUN_AT=<step>
// just before the first step whose trace line starts so (e.g. "rename PHONE.TMP").
// Prints the steps taken, one per line; exits 0, 2 after "error: <message>" on a failure, or 3
// after "ended: <message>" when start-up ends the program with a message.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "app/exchange_command.h"
#include "disk_steps.h"
#include "support/answering_window.h"
#include "support/program_logic.h"
#include "window/commands.h"
#include "window/list_browser.h"
#include "window/name_search.h"

using namespace giftkeeper;

namespace {

void PlanFromEnvironment() {
    const char* step = std::getenv("GIFTKEEPER_STEP");
    const char* action = std::getenv("GIFTKEEPER_STEP_ACTION");
    if (step && action) {
        const std::string name = action;
        if (name == "crash") {
            disk_steps::Plan(std::atol(step), disk_steps::Action::Crash);
        } else if (name == "short") {
            disk_steps::Plan(std::atol(step), disk_steps::Action::ShortWrite);
        } else {
            const int error = name == "ENOSPC" ? ENOSPC : name == "EXDEV" ? EXDEV : EIO;
            disk_steps::Plan(std::atol(step), disk_steps::Action::Fail, error);
        }
    }
    const char* run = std::getenv("GIFTKEEPER_RUN");
    if (const char* at = std::getenv("GIFTKEEPER_RUN_AT"); run && at) {
        disk_steps::PlanRun(at, run);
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

void PrintTrace() {
    for (const std::string& step : disk_steps::Trace()) {
        std::printf("%s\n", step.c_str());
    }
}

int Import(const std::string& file) {
    try {
        const ImportedPeople imported = ReadPeople(ReadInput(file));
        PlanFromEnvironment();
        disk_steps::Arm(true);
        const Appended appended = AppendPeople(imported.people);
        disk_steps::Arm(false);
        if (appended.listInUse) {
            std::printf("ended: the list is open in another program\n");
            return 3;
        }
    } catch (const FileError& error) {
        disk_steps::Arm(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    PrintTrace();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "import") == 0) {
        return Import(argv[2]);
    }
    const std::map<std::string, void (*)(ListBrowser&)> commands = {
        {"new", cmdNew_Click},       {"next", cmdNext_Click},     {"previous", cmdPrevious_Click},
        {"search", cmdSearch_Click}, {"delete", cmdDelete_Click}, {"exit", cmdExit_Click},
    };
    const bool startOnly = argc == 2 && std::strcmp(argv[1], "start") == 0;
    const auto command = argc == 2 || argc == 3 ? commands.find(argv[1]) : commands.end();
    if (command == commands.end() && !startOnly) {
        std::fprintf(stderr,
                     "usage: step_driver start|new|next|previous|search|delete|exit [record]\n");
        return 64;
    }
    std::string shown;
    ProgramLogic<AnsweringWindow> program(
        [&](const Text& text, int) {
            shown.assign(text.begin(), text.end());
            return IDYES;
        },
        [](const Text&) { return Text(u"Person 3"); });
    auto& [window, countdown, browser] = program;
    try {
        if (startOnly) {
            PlanFromEnvironment();
            disk_steps::Arm(true);
        }
        browser.Load();
        disk_steps::Arm(false);
        if (window.Ended) {
            std::printf("ended: %s\n", shown.c_str());
            return 3;
        }
        if (startOnly) {
            for (const std::string& step : disk_steps::Trace()) {
                std::printf("%s\n", step.c_str());
            }
            return 0;
        }
        browser.CurrentRecord = argc == 3 ? std::atoi(argv[2]) : 2;
        browser.ShowCurrentRecord();
        window.SetFieldText(Field::Name, u"Edited");
        if (const char* run = std::getenv("GIFTKEEPER_RUN");
            run && !std::getenv("GIFTKEEPER_RUN_AT")) {
            [[maybe_unused]] const int status = std::system(run);
        }

        PlanFromEnvironment();
        disk_steps::Arm(true);
        command->second(browser);
        disk_steps::Arm(false);
    } catch (const FileError& error) {
        disk_steps::Arm(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    for (const std::string& step : disk_steps::Trace()) {
        std::printf("%s\n", step.c_str());
    }
    return 0;
}
