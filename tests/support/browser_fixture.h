// SPDX-License-Identifier: GPL-3.0-or-later
// A GoogleTest fixture: the program's logic on a scratch working folder, shown through the
// scripted fake window.
#pragma once

#include <string>

#include "support/fake_window.h"
#include "support/program_logic.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {

class BrowserFixture : public ScratchFolderFixture {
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
    void GoTo(std::int32_t record) { browser.GoTo(record); }
    std::string ListBytes() const { return ReadBytes(browser.List().Name()); }

    ProgramLogic<FakeWindow> program;
    FakeWindow& window = program.Window;
    ListBrowser& browser = program.Browser;
};

}  // namespace giftkeeper
