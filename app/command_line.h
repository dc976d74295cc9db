// SPDX-License-Identifier: GPL-3.0-or-later
// Giftkeeper's command line: its options in one table, read GNU style before the toolkit starts,
// so that --help, --version and a mistyped option are answered without a display and without
// touching the folder. Qt's own options (-platform, -style, -reverse, ...) are set aside for
// QApplication. No Qt here.
//
// An option is a row of the table in command_line.cpp: its names, its value, its line in the
// help and where it stores what it was given in CommandLineRequest. What the program then does
// with the request is main's to dispatch.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"

namespace giftkeeper {

// What the command line asks of the program.
struct CommandLineRequest {
    bool Help = false;
    bool Version = false;
    // The command-line side: an export or an import in place of the window.
    std::optional<ExportFormat> Export;  // nothing for no export
    std::optional<std::string> Output;
    std::optional<std::string> ImportFile;
    bool DryRun = false;
    // Files to import from the window, as a file manager gives them; main checks that each is
    // one that --import reads.
    std::vector<std::string> Files;
};

struct CommandLineOption {
    std::string_view LongName{};   // without the dashes: "help" for --help
    char ShortName = '\0';         // '\0' for none
    std::string_view ValueName{};  // empty when it takes no value; else shown: --output=FILE
    std::span<const std::string_view> Choices{};  // the values allowed; empty allows any
    std::string_view Description{};               // its line in the help
    // Records the option, with its value ("" for an option without one).
    void (*Store)(CommandLineRequest& request, std::string_view value) = nullptr;
    // Answered at once, whatever follows it on the command line, as --help and --version are.
    bool EndsOptions = false;
};

// The options, in the order the help lists them.
std::span<const CommandLineOption> CommandLineOptions();

struct ParsedCommandLine {
    CommandLineRequest Request;
    // The arguments for QApplication: the program's name and Qt's own options with their
    // values, in their order, then a null pointer. They point into the argv that was parsed.
    std::vector<char*> ToolkitArguments;
    // What is wrong with the command line, in one line; empty when nothing is.
    std::string Error;
};

// Reads argv[1..argc-1]. Options take their value as --name=VALUE or --name VALUE, -n VALUE or
// -nVALUE; "--" ends the options. Any other argument but "-" is a file for the window to import;
// with an option of the command-line side it is an extra operand. Options that belong to an
// export or an import only, or that ask for both, are an error.
ParsedCommandLine ParseCommandLine(int argc, char* argv[]);

std::string HelpText();
std::string VersionText();

// Answers --help and --version on standard output and a wrong command line on standard error.
// Returns the exit status when that is all the program is to do: 0 after an answer, 1 when
// standard output could not take it, 2 for a wrong command line. Nothing when it is to go on.
std::optional<int> AnswerCommandLine(const ParsedCommandLine& commandLine);

}  // namespace giftkeeper
