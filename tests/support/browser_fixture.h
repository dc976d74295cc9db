// SPDX-License-Identifier: GPL-3.0-or-later
// A list browser on a scratch working directory, shown through the scripted fake window.
#pragma once

#include <string>

#include "fake_window.h"
#include "program_logic.h"
#include "records.h"
#include "scratch_directory.h"

namespace giftkeeper {

class BrowserTest : public ScratchDirectory {
  protected:
    // Starts the program on a list holding `bytes`, or on no list at all.
    void StartOn(const std::string& bytes) {
        WriteBytes("Phone.Dat", bytes);
        StartWithoutList();
    }
    void StartWithoutList() {
        browser.Load();
        window.Events.clear();
    }
    void GoTo(std::int32_t record) {
        browser.CurrentRecord = record;
        browser.ShowCurrentRecord();
    }
    std::string ListBytes() const { return ReadBytes(browser.FileNum.Name()); }

    ProgramLogic<FakeWindow> program;
    FakeWindow& window = program.window;
    ListBrowser& browser = program.browser;
};

}  // namespace giftkeeper
