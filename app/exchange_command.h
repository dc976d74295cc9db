// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line side of the program: the list of the working folder exported to CSV, vCard
// or a printable page, and people imported from CSV or vCard, without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "exchange/exchange.h"
#include "list/list_file.h"

namespace giftkeeper {

// Writes the list to the file `output`, or to standard output when it is empty. Reads the
// list as start-up finds it, never creating it, changing it or writing beside it; a window may
// have it open. Gives the exit status: 0, or 1 after a message on standard error.
int RunExport(ExportFormat format, const std::string& output);

// Appends the people of the CSV or vCard file `input` ("-": standard input) to the list, in
// one write and one sync, taking the list's lock as a window does; or with `dryRun` only says
// what it would add. Values stored other than given are noted on standard error. Gives the
// exit status: 0, or 1 after a message, with the list as it was.
int RunImport(const std::string& input, bool dryRun);

// Whether `file` is one that --import reads: readable, and CSV or vCard by its content.
bool IsImportableFile(const std::string& file);

// ---- The steps, for the tests that crash and fail them ---------------------------------------

// The whole of a file, or of standard input for "-"; throws FileError.
std::string ReadInput(const std::string& input);

struct Appended {
    bool ListInUse = false;  // another Giftkeeper has the list; nothing was written
    std::int32_t First = 0;  // the record number of the first person added
    std::string ListName;
};

// Appends `people` after the last record of the list, creating the list as start-up does when
// there is none. A record that the end of the file cuts short is completed with spaces first,
// so that it keeps reading as it did. Throws FileError, leaving the list as it was.
Appended AppendPeople(std::span<const PersonRecord> people);

// Appends `people` after the last record of the open, locked `list`, a record cut short
// completed first as AppendPeople does; gives the record number of the first person added.
// Throws FileError, leaving the list as it was.
std::int32_t AppendPeopleTo(ListFile& list, std::span<const PersonRecord> people);

// Gives each person an export is to write to `visit`, in order.
using PeopleSource = std::function<void(const std::function<void(const PersonRecord&)>& visit)>;

// Writes the people of `people` as `format` to the file `output`, or to standard output when
// it is empty, by the rules of RunExport; never to `list` itself. Throws FileError.
void ExportPeopleTo(ExportFormat format, const std::string& output, const ListFile& list,
                    const PeopleSource& people);

// The list of the working folder, for reading only; nothing when there is none.
std::optional<ListFile> OpenListForReading();

}  // namespace giftkeeper
