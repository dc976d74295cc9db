// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command of the program on the list in the working directory and prints what it did
// to the file system, one operation a line (disk_recording.h), for the power-cut walk.
//
//   power_cut_driver new|next|previous|search|delete|exit [first-start]
//   power_cut_driver import FILE
//
// Before the command it shows record 2 and types "Edited" as its name. With first-start the
// recording begins before start-up, which finds no list and creates it, and "Edited" is typed
// into record 1. "import" reads the people of FILE, then records their adding to the list, the
// lock and the list's opening or creating among it, as the command line's --import does. Exits 0,
// or 2 after "error: <message>" on a failure.
#include <cstdio>
#include <map>
#include <string>

#include "app/exchange_command.h"
#include "disk_recording.h"
#include "disk_steps.h"
#include "support/answering_window.h"
#include "support/program_logic.h"
#include "window/commands.h"
#include "window/list_browser.h"
#include "window/name_search.h"

using namespace giftkeeper;

namespace {

void Record(bool on) {
    if (on) {
        disk_recording::Start();
    } else {
        disk_recording::Stop();
    }
    disk_steps::Arm(on);
}

int Import(const std::string& file) {
    try {
        const ImportedPeople imported = ReadPeople(ReadInput(file));
        Record(true);
        const Appended appended = AppendPeople(imported.people);
        Record(false);
        if (appended.listInUse) {
            std::printf("error: the list is open in another program\n");
            return 2;
        }
    } catch (const FileError& error) {
        Record(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    for (const disk_recording::Operation& operation : disk_recording::Recorded()) {
        std::printf("%s\n", disk_recording::Format(operation).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "import") {
        return Import(argv[2]);
    }
    const std::map<std::string, void (*)(ListBrowser&)> commands = {
        {"new", cmdNew_Click},       {"next", cmdNext_Click},     {"previous", cmdPrevious_Click},
        {"search", cmdSearch_Click}, {"delete", cmdDelete_Click}, {"exit", cmdExit_Click},
    };
    const auto command = argc >= 2 ? commands.find(argv[1]) : commands.end();
    const bool firstStart = argc == 3 && std::string(argv[2]) == "first-start";
    if (command == commands.end() || (argc == 3 && !firstStart) || argc > 3) {
        std::fprintf(stderr,
                     "usage: power_cut_driver new|next|previous|search|delete|exit "
                     "[first-start]\n"
                     "       power_cut_driver import FILE\n");
        return 64;
    }
    ProgramLogic<AnsweringWindow> program([](const Text&, int) { return IDYES; },
                                          [](const Text&) { return Text(u"Person 3"); });
    auto& [window, countdown, browser] = program;
    try {
        Record(firstStart);
        browser.Load();
        if (!firstStart) {
            browser.CurrentRecord = 2;
            browser.ShowCurrentRecord();
        }
        window.SetFieldText(Field::Name, u"Edited");
        Record(true);
        command->second(browser);
        Record(false);
    } catch (const FileError& error) {
        Record(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    for (const disk_recording::Operation& operation : disk_recording::Recorded()) {
        std::printf("%s\n", disk_recording::Format(operation).c_str());
    }
    return 0;
}
