// SPDX-License-Identifier: GPL-3.0-or-later
// The export and the import, for both faces: the list written out to CSV, vCard or a printable
// page, and people read from CSV or vCard into the list. Each gives back what it did, and what
// the user should be told of, in an ExportReport or an ImportReport; the face words it and
// shows it (the command line on its outputs, the window in its boxes).
//
// Both run on a list the caller holds, or on the list of the working folder, found, opened and
// locked as start-up does. A window passes the list it has open and locked: the import needs no
// second open and no second lock, and its dry run shows the window what the import would add.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "list/list_file.h"

namespace giftkeeper {

// ---- Export ----------------------------------------------------------------------------------

struct ExportRequest {
    ExportFormat Format = ExportFormat::Csv;
    // The file written, its previous content replaced; standard output when empty. Never the
    // list itself.
    std::string Output;
};

struct ExportReport {
    bool Succeeded = false;
    std::int64_t People = 0;  // the people written
    // Why it failed, in one line naming the file; empty on success.
    std::string Problem;
};

// Writes the people of the list of the working folder, read as start-up finds it, never
// creating it, changing it or writing beside it; a window may have it open.
ExportReport ExportList(const ExportRequest& request);

// Writes the people of `list`, which stays open and unchanged.
ExportReport ExportList(const ListFile& list, const ExportRequest& request);

// Writes `person` alone (even when it holds nothing), as the export of a list holding only it
// would; `list` is the list it comes from, which the output must not be.
ExportReport ExportPerson(const ListFile& list, const PersonRecord& person,
                          const ExportRequest& request);

// ---- Import ----------------------------------------------------------------------------------

struct ImportRequest {
    // A CSV or vCard file, or "-" for standard input.
    std::string Input;
    // Reads and checks everything, and tells what it would add, writing nothing.
    bool DryRun = false;
    // Called with each person added (or that a dry run would add), in order, with the record
    // number it gets: a preview's rows, a listing on the command line.
    std::function<void(std::int64_t number, const PersonRecord& person)> EachPerson;
};

enum class ImportOutcome {
    Added,        // the people are in the list, on the disk (in a dry run: would be)
    NobodyToAdd,  // the input holds nobody; nothing was written
    ListInUse,    // another Giftkeeper has the list open; nothing was written
    Unreadable,   // the input cannot be imported (Problem, at ProblemLine); nothing was
    Failed,       // a file operation failed (Problem); the list is as it was
};

struct ImportReport {
    ImportOutcome Outcome = ImportOutcome::Failed;
    // The input's name for messages: the file's, or "standard input".
    std::string Source;
    // The list the people went to (or would go to).
    std::string ListName;
    // The record number of the first person added, and how many were.
    std::int64_t FirstRecord = 0;
    std::int64_t Count = 0;
    // Values stored other than given, columns and properties left out, each at its line.
    std::vector<ImportNote> Notes;
    std::string Problem;
    std::int64_t ProblemLine = 0;  // the input's line for Unreadable; 0 otherwise
};

// Imports into the list of the working folder, locked as a window locks it and created as
// start-up creates it; a dry run opens it for reading only and never creates it. All the people
// go in one write and one sync, after the last record.
ImportReport ImportPeople(const ImportRequest& request);

// Imports into `list`, which the caller has open and locked, after its last record.
ImportReport ImportPeople(ListFile& list, const ImportRequest& request);

// ---- The steps, for the tests that crash and fail them ---------------------------------------

// The whole of a file, or of standard input for "-"; throws FileError.
std::string ReadInput(const std::string& input);

struct Appended {
    bool ListInUse = false;  // another Giftkeeper has the list; nothing was written
    std::int32_t First = 0;  // the record number of the first person added
    std::string ListName;
};

// Appends `people` after the last record of the list of the working folder, creating the list
// as start-up does when there is none. Throws FileError, leaving the list as it was.
Appended AppendPeople(std::span<const PersonRecord> people);

// The list of the working folder, for reading only; nothing when there is none.
std::optional<ListFile> OpenListForReading();

}  // namespace giftkeeper
