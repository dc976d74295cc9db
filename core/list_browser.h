// SPDX-License-Identifier: GPL-3.0-or-later
// The state behind the main window and its three core procedures: start-up, showing the
// current record and saving it. The text boxes hold the record being edited; the list file
// holds the version last saved, written back only at the commands' save points.
#pragma once

#include <cstdint>

#include "core/window_operations.h"
#include "countdown/countdown.h"
#include "list/list_file.h"
#include "list/person_record.h"

namespace giftkeeper {

class ListBrowser {
  public:
    ListBrowser(WindowOperations& window, Countdown& countdown);

    // Start-up, before the window is first shown: starts the countdown, opens the list, counts
    // its records and shows record 1. Writes nothing. When another Giftkeeper has the list open,
    // by whatever name, brings that one's window forward, or where it cannot, says so, and ends
    // the program instead.
    void Load();

    // Reads record CurrentRecord into Person and shows it, with its number in the caption.
    void ShowCurrentRecord();

    // Sets Person from the text boxes and writes it as record CurrentRecord, changed or not.
    void SavecurrentRecord();

    // The first half of SavecurrentRecord: sets Person from the text boxes, writing nothing.
    void TakeRecordOnScreen();

    WindowOperations& Window() { return window_; }

    // Between events: 1 <= CurrentRecord <= RecordCount. The file may hold fewer whole records
    // than RecordCount; those past its end show as blank.
    ListFile FileNum;
    std::int32_t RecordLen = 0;
    std::int32_t CurrentRecord = 0;
    std::int32_t RecordCount = 0;
    PersonRecord Person;

  private:
    WindowOperations& window_;
    Countdown& countdown_;
};

}  // namespace giftkeeper
