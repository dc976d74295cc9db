// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's --export and --import: the core's export and import, and what they report
// put in words on standard output and standard error.
#pragma once

#include <string>

#include "exchange/exchange.h"

namespace giftkeeper {

// Writes the list to the file `output`, or to standard output when it is empty. Gives the exit
// status: 0, or 1 after a message on standard error.
int RunExport(ExportFormat format, const std::string& output);

// Appends the people of the CSV or vCard file `input` ("-": standard input) to the list, or
// with `dryRun` only says what it would add. Values stored other than given are noted on
// standard error. Gives the exit status: 0, or 1 after a message, with the list as it was.
int RunImport(const std::string& input, bool dryRun);

}  // namespace giftkeeper
