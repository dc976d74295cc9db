// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command of the program on the list in the working directory and prints what it did
// to the file system, one operation a line (disk_recording.h), for the power-cut walk. What it
// runs is the contract in driven_commands.h.
//
//   power_cut_driver new|next|previous|search|delete|exit [first-start]
//   power_cut_driver import FILE
//
// With first-start the recording begins before start-up, which finds no list and creates it,
// and the edit goes into record 1. An import that finds the list open in another program is an
// error here.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/exchange_command.h"
#include "core/list_browser.h"
#include "disk_recording.h"
#include "disk_steps.h"
#include "driven_commands.h"
#include "support/answering_window.h"
#include "support/program_logic.h"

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

int PrintRecording() {
    for (const disk_recording::Operation& operation : disk_recording::Recorded()) {
        std::printf("%s\n", disk_recording::Format(operation).c_str());
    }
    return 0;
}

int Import(const std::string& file) {
    try {
        const ImportedPeople imported = ReadPeople(ReadInput(file));
        Record(true);
        const Appended appended = AppendPeople(imported.People);
        Record(false);
        if (appended.ListInUse) {
            std::printf("error: the list is open in another program\n");
            return 2;
        }
    } catch (const FileError& error) {
        Record(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    return PrintRecording();
}

int Run(driven::BrowserCommand command, bool firstStart) {
    ProgramLogic<AnsweringWindow> program(driven::AnswerYes(), driven::AnswerTheSearch());
    auto& [window, countdown, browser] = program;
    try {
        Record(firstStart);
        browser.Load();
        if (firstStart) {
            window.SetFieldText(Field::Name, driven::TypedName);  // into record 1, as shown
        } else {
            driven::TypeTheEdit(browser, window, driven::ShownRecord);
        }
        Record(true);
        command(browser);
        Record(false);
    } catch (const FileError& error) {
        Record(false);
        std::printf("error: %s\n", error.what());
        return 2;
    }
    return PrintRecording();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc >= 2 ? argv[1] : "";
    if (argc == 3 && mode == "import") {
        return Import(argv[2]);
    }
    const driven::BrowserCommand command = driven::FindCommand(mode);
    const bool firstStart = argc == 3 && std::string_view(argv[2]) == "first-start";
    if (command && (argc == 2 || firstStart)) {
        return Run(command, firstStart);
    }
    std::fprintf(stderr,
                 "usage: power_cut_driver new|next|previous|search|delete|exit [first-start]\n"
                 "       power_cut_driver import FILE\n");
    return 64;
}
