// SPDX-License-Identifier: GPL-3.0-or-later
// Giftkeeper's options, the reading of a command line against them, and the answers to --help,
// --version and a wrong command line.
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace giftkeeper {
namespace {

// Turns argv into a request, a separate argument list for the toolkit or one line of error, and
// answers those command lines that need no window. Reader looks each argument up in the toolkit's
// table and then in Options, where the matching row's Store function writes into the request.
// ParseCommandLine checks the options against one another only once each has read well.
// AnswerCommandLine then prints the error, the help or the version, or returns nothing so that the
// caller goes on. HelpText walks the same Options table, so a new row is both parsed and listed.
constexpr std::string_view ProgramName = "giftkeeper";

// The export formats by the names --export takes, and those names for the help and the check.
constexpr std::array<std::pair<std::string_view, ExportFormat>, 4> ExportFormatsByName{{
    {"csv", ExportFormat::Csv},
    {"vcard", ExportFormat::VCard},
    {"vcard3", ExportFormat::VCard3},
    {"html", ExportFormat::Html},
}};
// Derived from the table above at compile time, so the names that are accepted and the formats
// they stand for cannot drift apart. The --export row keeps a span into this array.
constexpr std::array<std::string_view, ExportFormatsByName.size()> ExportFormats = [] {
    std::array<std::string_view, ExportFormatsByName.size()> names{};
    std::ranges::transform(ExportFormatsByName, names.begin(),
                           [](const auto& entry) { return entry.first; });
    return names;
}();

// One row per option, in the order the help lists them.
constexpr std::array Options{
    CommandLineOption{
        .LongName = "help",
        .ShortName = 'h',
        .Description = "show this help and exit",
        .Store = [](CommandLineRequest& request, std::string_view) { request.Help = true; },
        .EndsOptions = true,
    },
    CommandLineOption{
        .LongName = "version",
        .ShortName = 'V',
        .Description = "show the version and licence and exit",
        .Store = [](CommandLineRequest& request, std::string_view) { request.Version = true; },
        .EndsOptions = true,
    },
    CommandLineOption{
        .LongName = "export",
        .ValueName = "FORMAT",
        .Choices = ExportFormats,
        .Description = "write the list to standard output as FORMAT",
        // Only a name of the table gets here.
        .Store =
            [](CommandLineRequest& request, std::string_view format) {
                // The iterator is dereferenced without a test for the end. That rests on
                // Reader::Store, which compares the value with Choices, the same names, before it
                // calls this.
                request.Export =
                    std::ranges::find(ExportFormatsByName, format, [](const auto& entry) {
                        return entry.first;
                    })->second;
            },
    },
    CommandLineOption{
        .LongName = "output",
        .ValueName = "FILE",
        .Description = "with --export, write to FILE instead",
        .Store = [](CommandLineRequest& request, std::string_view file) { request.Output = file; },
    },
    CommandLineOption{
        .LongName = "import",
        .ValueName = "FILE",
        .Description = "add the people of a CSV or vCard FILE to the list",
        .Store = [](CommandLineRequest& request,
                    std::string_view file) { request.ImportFile = file; },
    },
    CommandLineOption{
        .LongName = "dry-run",
        .Description = "with --import, only show who would be added",
        .Store = [](CommandLineRequest& request, std::string_view) { request.DryRun = true; },
    },
};

std::string Quoted(std::string_view text);

// What is wrong with a request whose options each read well; empty when nothing is.
std::string CombinationError(const CommandLineRequest& request) {
    // Reading stops at either option, so what came before it may be half a combination: "--dry-run
    // --help" shows the help and does not ask for --import.
    if (request.Help || request.Version) {
        return "";
    }
    // Files alone are fine, being meant for the window. Tested before the pairs below, so
    // "--export=csv a.csv" is told about a.csv, and only the first file is named.
    if (!request.Files.empty() &&
        (request.Export || request.ImportFile || request.Output || request.DryRun)) {
        return "extra operand " + Quoted(request.Files.front());
    }
    if (request.Export && request.ImportFile) {
        return "options '--export' and '--import' cannot be given together";
    }
    if (request.Output && !request.Export) {
        return "option '--output' needs '--export'";
    }
    // "--output=" stores an empty string, which is not the same as no --output. RunExport takes an
    // empty name for standard output, so letting it through would send the export there unasked.
    if (request.Output && request.Output->empty()) {
        return "option '--output' needs a file name";
    }
    if (request.ImportFile && request.ImportFile->empty()) {
        return "option '--import' needs a file name";
    }
    if (request.DryRun && !request.ImportFile) {
        return "option '--dry-run' needs '--import'";
    }
    return "";
}

// The options QApplication reads itself (those of every Qt program, and of its X11 platform),
// passed on to it untouched. Qt takes them with one dash or two.
enum class ToolkitValue {
    None,      // -reverse
    Separate,  // -platform NAME; -style and -stylesheet also as -style=NAME
    Joined,    // -qmljsdebugger=VALUE only
};
// AlsoJoined matters only beside Separate: it lets -style=NAME through as well as -style NAME.
struct ToolkitOption {
    std::string_view Name;
    ToolkitValue Value;
    bool AlsoJoined = false;
};
// Names stand without dashes, as ReadToolkitOption strips them before the lookup. That lookup
// comes before the one in Options, so a name added to both tables would go to Qt and never reach
// the request.
constexpr std::array ToolkitOptions{
    ToolkitOption{"platform", ToolkitValue::Separate},
    ToolkitOption{"platformpluginpath", ToolkitValue::Separate},
    ToolkitOption{"platformtheme", ToolkitValue::Separate},
    ToolkitOption{"plugin", ToolkitValue::Separate},
    ToolkitOption{"qwindowgeometry", ToolkitValue::Separate},
    ToolkitOption{"qwindowicon", ToolkitValue::Separate},
    ToolkitOption{"qwindowtitle", ToolkitValue::Separate},
    ToolkitOption{"session", ToolkitValue::Separate},
    ToolkitOption{"style", ToolkitValue::Separate, true},
    ToolkitOption{"stylesheet", ToolkitValue::Separate, true},
    ToolkitOption{"display", ToolkitValue::Separate},
    ToolkitOption{"geometry", ToolkitValue::Separate},
    ToolkitOption{"title", ToolkitValue::Separate},
    ToolkitOption{"name", ToolkitValue::Separate},
    ToolkitOption{"visual", ToolkitValue::Separate},
    ToolkitOption{"qmljsdebugger", ToolkitValue::Joined},
    ToolkitOption{"reverse", ToolkitValue::None},
    ToolkitOption{"widgetcount", ToolkitValue::None},
    ToolkitOption{"testability", ToolkitValue::None},
    ToolkitOption{"nograb", ToolkitValue::None},
    ToolkitOption{"dograb", ToolkitValue::None},
};

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

// Reads one command line; each step consumes one argument, or two for a value given apart.
class Reader {
  public:
    // Copies the pointers, not the text, so argv must outlive the result. The first toolkit
    // argument is always filled, with null when argc is 0.
    Reader(int argc, char* argv[]) : arguments_(argv, argv + argc) {
        parsed_.ToolkitArguments.push_back(argc > 0 ? argv[0] : nullptr);
    }

    // Callable on a temporary only, because it moves the result out: one Reader reads one command
    // line.
    ParsedCommandLine Read() && {
        bool optionsEnded = false;
        // next_ starts at 0 and is raised before the test, so reading begins at argv[1], and a
        // value that NextValue took is passed over. The first error ends the loop, as does an
        // option that is answered at once: in "--help --nonsense" the second word is never looked
        // at.
        while (++next_ < arguments_.size() && parsed_.Error.empty() && !answered_) {
            const std::string_view argument = arguments_[next_];
            // Tested first, so a lone dash is refused even after "--". "--import -" still works,
            // because NextValue takes the dash as a value before the loop can see it.
            if (argument == "-") {
                parsed_.Error = "extra operand " + Quoted(argument);
            } else if (optionsEnded || !argument.starts_with('-')) {
                parsed_.Request.Files.emplace_back(argument);
            } else if (argument == "--") {
                // From here on each argument but "-" is a file: "-- -people.csv" gives the file
                // "-people.csv", and a second "--" is a file name too.
                optionsEnded = true;
            } else if (!ReadToolkitOption(argument)) {
                // The toolkit goes first because its long names may have a single dash: -platform
                // would otherwise be read as a short option 'p'.
                if (argument.starts_with("--")) {
                    ReadLongOption(argument);
                } else {
                    ReadShortOption(argument);
                }
            }
        }
        // Ends the list as argv itself ends, after an error too. The matching argc is therefore
        // size() - 1.
        parsed_.ToolkitArguments.push_back(nullptr);
        return std::move(parsed_);
    }

  private:
    void ReadLongOption(std::string_view argument) {
        const std::string_view nameAndValue = argument.substr(2);
        const std::size_t equals = nameAndValue.find('=');
        // Without '=' equals is npos and the name is the whole rest. For "--export=csv" equals is
        // 6, the name "export" and the value, from position 7, "csv". Only the first '=' splits,
        // so a value may hold more of them. The name must match in full; "--exp" is unrecognized.
        const std::string_view name = nameAndValue.substr(0, equals);
        const auto option = std::ranges::find(Options, name, &CommandLineOption::LongName);
        if (option == Options.end()) {
            parsed_.Error = "unrecognized option " + Quoted(argument);
        } else if (option->ValueName.empty() && equals != std::string_view::npos) {
            parsed_.Error = "option '--" + std::string(name) + "' doesn't allow an argument";
        } else if (option->ValueName.empty()) {
            Store(*option, "", argument);
        } else if (equals != std::string_view::npos) {
            Store(*option, nameAndValue.substr(equals + 1), argument);
        } else if (const char* value = NextValue()) {
            Store(*option, value, argument);
        } else {
            parsed_.Error = "option '--" + std::string(name) + "' requires an argument";
        }
    }

    void ReadShortOption(std::string_view argument) {
        // argument[1] exists and is not '\0', since Read has already dealt with a lone "-". So
        // rows without a short name, which hold '\0', cannot match.
        const auto option = std::ranges::find(Options, argument[1], &CommandLineOption::ShortName);
        // Switches cannot be run together: "-hV" is longer than two characters and is reported
        // whole.
        if (option == Options.end() || (option->ValueName.empty() && argument.size() > 2)) {
            parsed_.Error = "unrecognized option " + Quoted(argument);
        } else if (option->ValueName.empty()) {
            Store(*option, "", argument);
        } else if (argument.size() > 2) {
            Store(*option, argument.substr(2), argument);
        } else if (const char* value = NextValue()) {
            Store(*option, value, argument);
        } else {
            parsed_.Error = "option '-" + std::string(1, argument[1]) + "' requires an argument";
        }
    }

    // Sets aside a Qt option, and its value, for QApplication; false when it is none.
    bool ReadToolkitOption(std::string_view argument) {
        const std::string_view bare = argument.substr(argument.starts_with("--") ? 2 : 1);
        const std::size_t equals = bare.find('=');
        const auto option =
            std::ranges::find(ToolkitOptions, bare.substr(0, equals), &ToolkitOption::Name);
        if (option == ToolkitOptions.end()) {
            return false;
        }
        const bool joined = equals != std::string_view::npos;
        // Accepts only the spelling the row allows. "-platform xcb" and "-style=fusion" pass;
        // "-platform=xcb", "-reverse=1" and a bare "-qmljsdebugger" do not. Those return false,
        // are then tried as Giftkeeper's own options and end as unrecognized.
        if (joined != (option->Value == ToolkitValue::Joined) && !(joined && option->AlsoJoined)) {
            return false;
        }
        // The pointer from argv goes on with its dashes and any "=VALUE", not the stripped name.
        parsed_.ToolkitArguments.push_back(arguments_[next_]);
        if (option->Value == ToolkitValue::Separate && !joined) {
            // Taking the value here also keeps it from being read as a file: in "-platform xcb"
            // the word xcb goes to Qt and not into Files.
            if (char* value = NextValue()) {
                parsed_.ToolkitArguments.push_back(value);
            } else {
                parsed_.Error = "option " + Quoted(argument) + " requires an argument";
            }
        }
        return true;
    }

    // Takes the next argument whatever it looks like, so "--output --dry-run" names a file
    // "--dry-run". Moving next_ is what keeps Read from seeing the value again; at the end it
    // stays put and null is returned.
    char* NextValue() { return next_ + 1 < arguments_.size() ? arguments_[++next_] : nullptr; }

    // The one way into a row's Store function, so each value has passed the row's Choices by then.
    // `given` is the argument as typed and serves the message only.
    void Store(const CommandLineOption& option, std::string_view value, std::string_view given) {
        if (!option.Choices.empty() &&
            std::ranges::find(option.Choices, value) == option.Choices.end()) {
            parsed_.Error = "invalid argument " + Quoted(value) + " for " + Quoted(given) +
                            "; valid arguments are ";
            const std::size_t count = option.Choices.size();
            for (std::size_t i = 0; i < count; ++i) {
                parsed_.Error += Quoted(option.Choices[i]);
                // For the four formats, i = 0 and 1 add a comma, i = 2 adds " and " and i = 3
                // nothing: 'csv', 'vcard', 'vcard3' and 'html'.
                parsed_.Error += i + 2 == count ? " and " : i + 1 < count ? ", " : "";
            }
            return;
        }
        option.Store(parsed_.Request, value);
        // A plain assignment is enough, as Read's loop ends once this is true.
        answered_ = option.EndsOptions;
    }

    // Pointers to non-const char, since ToolkitArguments passes them on as such.
    std::vector<char*> arguments_;
    std::size_t next_ = 0;
    bool answered_ = false;
    ParsedCommandLine parsed_;
};

// "  -h, --help" or "      --output=FILE", as the help's left column shows the option.
std::string OptionColumn(const CommandLineOption& option) {
    std::string column = "  ";
    // Both branches are three characters wide, so the long names line up whether or not there is a
    // short one.
    column += option.ShortName != '\0' ? std::string{'-', option.ShortName, ','} : "   ";
    column += " --";
    column += option.LongName;
    if (!option.ValueName.empty()) {
        column += "=";
        column += option.ValueName;
    }
    return column;
}

// Writes all of text, or says why standard output would not take it.
int Print(const std::string& text) {
    // The flush is part of the test: text may sit in the stdio buffer, and a full disk would show
    // only when that is written out.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    // Copied at once, because the calls that follow may change errno.
    const int reason = errno;
    std::fprintf(stderr, "%s: write error: %s\n", ProgramName.data(), std::strerror(reason));
    return 1;
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const CommandLineOption> CommandLineOptions() {
    return Options;
}

ParsedCommandLine ParseCommandLine(int argc, char* argv[]) {
    ParsedCommandLine parsed = Reader(argc, argv).Read();
    // An error from reading is kept: the request is then incomplete, and a complaint about its
    // combination could mislead.
    if (parsed.Error.empty()) {
        parsed.Error = CombinationError(parsed.Request);
    }
    return parsed;
}

std::string HelpText() {
    std::string help =
        "Usage: giftkeeper [OPTION]... [FILE]...\n"
        "Keep a gift list for Glimmerday, 25 December: one window shows one entry\n"
        "per person at a time and counts down to the holiday.\n"
        "\n"
        "The list is the file Phone.Dat in the folder giftkeeper is started from;\n"
        "started from the desktop's menu, that is your home folder. Given CSV or\n"
        "vCard FILEs, the window opens with the people in them, ready to import.\n"
        "\n";
    // Two passes: the first finds the widest left column, the second pads each one to it.
    std::size_t width = 0;
    for (const CommandLineOption& option : Options) {
        width = std::max(width, OptionColumn(option).size());
    }
    for (const CommandLineOption& option : Options) {
        std::string column = OptionColumn(option);
        // Two spaces part the widest column from its text. "      --export=FORMAT" has 21
        // characters, so each description starts after 23.
        column.resize(width + 2, ' ');
        help += column;
        help += option.Description;
        if (!option.Choices.empty()) {
            help += " (";
            for (const std::string_view choice : option.Choices) {
                help += choice;
                // The last choice is told by its value, not its position, so the names in Choices
                // must differ from one another.
                help += choice == option.Choices.back() ? ")" : ", ";
            }
        }
        help += '\n';
    }
    help +=
        "\n"
        "Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed\n"
        "on to Qt.\n";
    return help;
}

// GIFTKEEPER_VERSION must be a string literal, as it is joined to its neighbours by standing next
// to them.
std::string VersionText() {
    return std::string(ProgramName) + " " GIFTKEEPER_VERSION "\n" +
           "Copyright (C) 2026 The Giftkeeper project\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The error comes first. Since reading stops at the first answer or error, "--nonsense --help"
// gives status 2 and "--help --nonsense" the help, and one command line never sets both Help and
// Version.
std::optional<int> AnswerCommandLine(const ParsedCommandLine& commandLine) {
    if (!commandLine.Error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", ProgramName.data(),
                     commandLine.Error.c_str(), ProgramName.data());
        return 2;
    }
    if (commandLine.Request.Help) {
        return Print(HelpText());
    }
    if (commandLine.Request.Version) {
        return Print(VersionText());
    }
    return std::nullopt;
}

}  // namespace giftkeeper
