// SPDX-License-Identifier: GPL-3.0-or-later
// Giftkeeper's options, the reading of a command line against them, and the answers to --help,
// --version and a wrong command line.
#include "command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace giftkeeper {
namespace {

constexpr std::string_view kProgram = "giftkeeper";

constexpr std::array<std::string_view, 3> kExportFormats{"csv", "vcard", "html"};

// One row per option, in the order the help lists them.
constexpr std::array kOptions{
    CommandLineOption{
        .long_name = "help",
        .short_name = 'h',
        .description = "show this help and exit",
        .store = [](CommandLineRequest& request, std::string_view) { request.help = true; },
        .ends_options = true,
    },
    CommandLineOption{
        .long_name = "version",
        .short_name = 'V',
        .description = "show the version and licence and exit",
        .store = [](CommandLineRequest& request, std::string_view) { request.version = true; },
        .ends_options = true,
    },
    CommandLineOption{
        .long_name = "export",
        .value_name = "FORMAT",
        .choices = kExportFormats,
        .description = "write the list to standard output as FORMAT",
        .store = [](CommandLineRequest& request,
                    std::string_view format) { request.export_format = format; },
    },
    CommandLineOption{
        .long_name = "output",
        .value_name = "FILE",
        .description = "with --export, write to FILE instead",
        .store = [](CommandLineRequest& request, std::string_view file) { request.output = file; },
    },
    CommandLineOption{
        .long_name = "import",
        .value_name = "FILE",
        .description = "add the people of a CSV or vCard FILE to the list",
        .store = [](CommandLineRequest& request,
                    std::string_view file) { request.import_file = file; },
    },
    CommandLineOption{
        .long_name = "dry-run",
        .description = "with --import, only show who would be added",
        .store = [](CommandLineRequest& request, std::string_view) { request.dry_run = true; },
    },
};

// What is wrong with a request whose options each read well; empty when nothing is.
std::string CombinationError(const CommandLineRequest& request) {
    if (request.help || request.version) {
        return "";
    }
    if (!request.export_format.empty() && request.import_file) {
        return "options '--export' and '--import' cannot be given together";
    }
    if (request.output && request.export_format.empty()) {
        return "option '--output' needs '--export'";
    }
    if (request.output && request.output->empty()) {
        return "option '--output' needs a file name";
    }
    if (request.import_file && request.import_file->empty()) {
        return "option '--import' needs a file name";
    }
    if (request.dry_run && !request.import_file) {
        return "option '--dry-run' needs '--import'";
    }
    return "";
}

// The options QApplication reads itself (those of every Qt program, and of its X11 platform),
// passed on to it untouched. Qt takes them with one dash or two.
enum class ToolkitValue {
    kNone,      // -reverse
    kSeparate,  // -platform NAME; -style and -stylesheet also as -style=NAME
    kJoined,    // -qmljsdebugger=VALUE only
};
struct ToolkitOption {
    std::string_view name;
    ToolkitValue value;
    bool also_joined = false;
};
constexpr std::array kToolkitOptions{
    ToolkitOption{"platform", ToolkitValue::kSeparate},
    ToolkitOption{"platformpluginpath", ToolkitValue::kSeparate},
    ToolkitOption{"platformtheme", ToolkitValue::kSeparate},
    ToolkitOption{"plugin", ToolkitValue::kSeparate},
    ToolkitOption{"qwindowgeometry", ToolkitValue::kSeparate},
    ToolkitOption{"qwindowicon", ToolkitValue::kSeparate},
    ToolkitOption{"qwindowtitle", ToolkitValue::kSeparate},
    ToolkitOption{"session", ToolkitValue::kSeparate},
    ToolkitOption{"style", ToolkitValue::kSeparate, true},
    ToolkitOption{"stylesheet", ToolkitValue::kSeparate, true},
    ToolkitOption{"display", ToolkitValue::kSeparate},
    ToolkitOption{"geometry", ToolkitValue::kSeparate},
    ToolkitOption{"title", ToolkitValue::kSeparate},
    ToolkitOption{"name", ToolkitValue::kSeparate},
    ToolkitOption{"visual", ToolkitValue::kSeparate},
    ToolkitOption{"qmljsdebugger", ToolkitValue::kJoined},
    ToolkitOption{"reverse", ToolkitValue::kNone},
    ToolkitOption{"widgetcount", ToolkitValue::kNone},
    ToolkitOption{"testability", ToolkitValue::kNone},
    ToolkitOption{"nograb", ToolkitValue::kNone},
    ToolkitOption{"dograb", ToolkitValue::kNone},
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
    Reader(int argc, char* argv[]) : arguments_(argv, argv + argc) {
        parsed_.toolkit_arguments.push_back(argc > 0 ? argv[0] : nullptr);
    }

    ParsedCommandLine Read() && {
        bool options_ended = false;
        while (++next_ < arguments_.size() && parsed_.error.empty() && !answered_) {
            const std::string_view argument = arguments_[next_];
            if (options_ended || argument == "-" || !argument.starts_with('-')) {
                parsed_.error = "extra operand " + Quoted(argument);
            } else if (argument == "--") {
                options_ended = true;
            } else if (!ReadToolkitOption(argument)) {
                if (argument.starts_with("--")) {
                    ReadLongOption(argument);
                } else {
                    ReadShortOption(argument);
                }
            }
        }
        parsed_.toolkit_arguments.push_back(nullptr);
        return std::move(parsed_);
    }

  private:
    void ReadLongOption(std::string_view argument) {
        const std::string_view name_and_value = argument.substr(2);
        const std::size_t equals = name_and_value.find('=');
        const std::string_view name = name_and_value.substr(0, equals);
        const auto option = std::ranges::find(kOptions, name, &CommandLineOption::long_name);
        if (option == kOptions.end()) {
            parsed_.error = "unrecognized option " + Quoted(argument);
        } else if (option->value_name.empty() && equals != std::string_view::npos) {
            parsed_.error = "option '--" + std::string(name) + "' doesn't allow an argument";
        } else if (option->value_name.empty()) {
            Store(*option, "", argument);
        } else if (equals != std::string_view::npos) {
            Store(*option, name_and_value.substr(equals + 1), argument);
        } else if (const char* value = NextValue()) {
            Store(*option, value, argument);
        } else {
            parsed_.error = "option '--" + std::string(name) + "' requires an argument";
        }
    }

    void ReadShortOption(std::string_view argument) {
        const auto option =
            std::ranges::find(kOptions, argument[1], &CommandLineOption::short_name);
        if (option == kOptions.end() || (option->value_name.empty() && argument.size() > 2)) {
            parsed_.error = "unrecognized option " + Quoted(argument);
        } else if (option->value_name.empty()) {
            Store(*option, "", argument);
        } else if (argument.size() > 2) {
            Store(*option, argument.substr(2), argument);
        } else if (const char* value = NextValue()) {
            Store(*option, value, argument);
        } else {
            parsed_.error = "option '-" + std::string(1, argument[1]) + "' requires an argument";
        }
    }

    // Sets aside a Qt option, and its value, for QApplication; false when it is none.
    bool ReadToolkitOption(std::string_view argument) {
        const std::string_view bare = argument.substr(argument.starts_with("--") ? 2 : 1);
        const std::size_t equals = bare.find('=');
        const auto option =
            std::ranges::find(kToolkitOptions, bare.substr(0, equals), &ToolkitOption::name);
        if (option == kToolkitOptions.end()) {
            return false;
        }
        const bool joined = equals != std::string_view::npos;
        if (joined != (option->value == ToolkitValue::kJoined) &&
            !(joined && option->also_joined)) {
            return false;
        }
        parsed_.toolkit_arguments.push_back(arguments_[next_]);
        if (option->value == ToolkitValue::kSeparate && !joined) {
            if (char* value = NextValue()) {
                parsed_.toolkit_arguments.push_back(value);
            } else {
                parsed_.error = "option " + Quoted(argument) + " requires an argument";
            }
        }
        return true;
    }

    char* NextValue() { return next_ + 1 < arguments_.size() ? arguments_[++next_] : nullptr; }

    void Store(const CommandLineOption& option, std::string_view value, std::string_view given) {
        if (!option.choices.empty() &&
            std::ranges::find(option.choices, value) == option.choices.end()) {
            parsed_.error = "invalid argument " + Quoted(value) + " for " + Quoted(given);
            return;
        }
        option.store(parsed_.request, value);
        answered_ = option.ends_options;
    }

    std::vector<char*> arguments_;
    std::size_t next_ = 0;
    bool answered_ = false;
    ParsedCommandLine parsed_;
};

// "  -h, --help" or "      --output=FILE", as the help's left column shows the option.
std::string OptionColumn(const CommandLineOption& option) {
    std::string column = "  ";
    column += option.short_name != '\0' ? std::string{'-', option.short_name, ','} : "   ";
    column += " --";
    column += option.long_name;
    if (!option.value_name.empty()) {
        column += "=";
        column += option.value_name;
    }
    return column;
}

// Writes all of text, or says why standard output would not take it.
int Print(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    const int reason = errno;
    std::fprintf(stderr, "%s: write error: %s\n", kProgram.data(), std::strerror(reason));
    return 1;
}

}  // namespace

std::span<const CommandLineOption> CommandLineOptions() {
    return kOptions;
}

ParsedCommandLine ParseCommandLine(int argc, char* argv[]) {
    ParsedCommandLine parsed = Reader(argc, argv).Read();
    if (parsed.error.empty()) {
        parsed.error = CombinationError(parsed.request);
    }
    return parsed;
}

std::string HelpText() {
    std::string help =
        "Usage: giftkeeper [OPTION]...\n"
        "Keep a gift list for Glimmerday, 25 December: one window shows one entry\n"
        "per person at a time and counts down to the holiday.\n"
        "\n"
        "The list is the file Phone.Dat in the folder giftkeeper is started from;\n"
        "started from the desktop's menu, that is your home folder.\n"
        "\n";
    std::size_t width = 0;
    for (const CommandLineOption& option : kOptions) {
        width = std::max(width, OptionColumn(option).size());
    }
    for (const CommandLineOption& option : kOptions) {
        std::string column = OptionColumn(option);
        column.resize(width + 2, ' ');
        help += column;
        help += option.description;
        if (!option.choices.empty()) {
            help += " (";
            for (const std::string_view choice : option.choices) {
                help += choice;
                help += choice == option.choices.back() ? ")" : ", ";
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

std::string VersionText() {
    return std::string(kProgram) + " " GIFTKEEPER_VERSION "\n" +
           "Copyright (C) 2026 The Giftkeeper project\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> AnswerCommandLine(const ParsedCommandLine& command_line) {
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram.data(),
                     command_line.error.c_str(), kProgram.data());
        return 2;
    }
    if (command_line.request.help) {
        return Print(HelpText());
    }
    if (command_line.request.version) {
        return Print(VersionText());
    }
    return std::nullopt;
}

}  // namespace giftkeeper
