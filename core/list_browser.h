// SPDX-License-Identifier: GPL-3.0-or-later
// The state behind the main window and its core procedures: start-up, showing a record, saving
// the record on screen, and the moves and changes that the commands make. The text boxes hold
// the record being edited; the list file holds the version last saved, written back only at
// the commands' save points.
#pragma once

#include <cstdint>
#include <string>

#include "core/window_operations.h"
#include "countdown/countdown.h"
#include "list/list_file.h"
#include "list/person_record.h"

namespace giftkeeper {

// Between events, 1 <= CurrentRecord() <= RecordCount(). The file may hold fewer whole records
// than RecordCount(); those past its end show as blank. Only the members below change the
// three, and each keeps that true.
class ListBrowser {
  public:
    ListBrowser(WindowOperations& window, Countdown& countdown);

    // Start-up, before the window is first shown: starts the countdown, opens the list, counts
    // its records and shows record 1. Writes nothing. When another Giftkeeper has the list open,
    // by whatever name, brings that one's window forward, or where it cannot, says so, and ends
    // the program instead.
    void Load();

    // Reads the current record into the record on screen and shows it, with its number in the
    // caption.
    void ShowCurrentRecord();

    // Makes `record`, 1..RecordCount(), the current one and shows it. Saves nothing.
    void GoTo(std::int32_t record);

    // Sets the record from the text boxes and writes it as the current record, changed or not.
    void SavecurrentRecord();

    // The first half of SavecurrentRecord: sets the record from the text boxes, writing nothing.
    void TakeRecordOnScreen();

    // New's change: the record on screen saved, a blank record added after the last and shown.
    // At the last record number there is, the save alone, then FileError.
    void SaveAndAddBlank();

    // Delete's change: the current record removed from the list, edits and all, and the record
    // now in its place (or the one before, at the end) shown. The replaced list stays open, to
    // be closed by CloseReplacedList.
    void RemoveCurrentRecord();

    // Exit's change: the record on screen saved, the list flushed and closed.
    void SaveAndClose();

    // Starts closing the list that the last Delete replaced, if it is still open, on a thread
    // that does only that: its last close frees its blocks, which for a long list takes a
    // while, and the window goes on meanwhile. Exit's close waits for it.
    void CloseReplacedList();

    // After records were appended to the list as a whole (an import into List()), counts them
    // in and shows the current record again, with the new count in the caption.
    void CountAppended();

    // After a command that wrote the list as a whole (an import, its undoing): counts the
    // records again and shows the current record, or the last one when it is gone.
    void Recount();

    // Takes `list` as the open list, holding `recordCount` records, and shows record 1: what
    // Load does once the list is open and counted. For benchmarks that put a fresh list in place
    // between runs, and tests of a count no list on disk is long enough for.
    void UseList(ListFile list, std::int32_t recordCount);

    WindowOperations& Window() { return window_; }
    const ListFile& List() const { return list_; }
    // The open list, for a command that writes it as a whole (an import) and then counts again.
    ListFile& List() { return list_; }
    // The record between the text boxes and the list: as last shown, or taken from the screen.
    const PersonRecord& RecordOnScreen() const { return person_; }
    std::int32_t CurrentRecord() const { return currentRecord_; }
    std::int32_t RecordCount() const { return recordCount_; }

  private:
    // Tells the window the key that a later start on the list looks for it by, when there is
    // one.
    void AnswerLaterStarts(const std::string& listKey);

    WindowOperations& window_;
    Countdown& countdown_;
    ListFile list_;
    std::int32_t currentRecord_ = 0;
    std::int32_t recordCount_ = 0;
    // The record between the text boxes and the list, as stored.
    PersonRecord person_;
};

}  // namespace giftkeeper
