// A list browser on a scratch working directory, shown through the scripted fake window.
#pragma once

#include <string>

#include "countdown/countdown.h"
#include "fake_window.h"
#include "scratch_directory.h"
#include "window/list_browser.h"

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

    FakeWindow window;
    Countdown countdown{[] { return std::time_t(0); }};
    ListBrowser browser{window, countdown};
};

}  // namespace giftkeeper
