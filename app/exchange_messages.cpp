// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/exchange_command.h"
#include "exchange/note_summary.h"
#include "exchange/stored_value.h"

namespace giftkeeper {
namespace {

void Complain(const std::string& message) {
    std::fprintf(stderr, "giftkeeper: %s\n", message.c_str());
}

std::string People(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " people");
}

std::string Records(std::int64_t first, std::int64_t count) {
    return count == 1
               ? "record " + std::to_string(first)
               : "records " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// Writes `text` to standard output; where it cannot, says so and what was done (`done`), and
// gives the status of a failure, as the help does when it cannot be shown.
int Tell(const std::string& text, const std::string& done) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    const int reason = errno;
    Complain(std::string("standard output: ") + std::strerror(reason) + "; " + done);
    return 1;
}

}  // namespace

int RunExport(ExportFormat format, const std::string& output) {
    const ExportReport report = ExportList(ExportRequest{format, output});
    if (!report.Succeeded) {
        Complain(report.Problem);
        return 1;
    }
    return 0;
}

int RunImport(const std::string& input, bool dryRun) {
    // A dry run lists the people after the line that counts them.
    std::vector<std::pair<std::int64_t, std::string>> listed;
    ImportRequest request{input, dryRun, nullptr};
    if (dryRun) {
        request.EachPerson = [&](std::int64_t number, const PersonRecord& person) {
            std::string name;
            AppendUtf8(person.DisplayText(Field::Name), name);
            listed.emplace_back(number, std::move(name));
        };
    }
    const ImportReport report = ImportPeople(request);
    for (const std::string& line : NoteLines(report.Source, report.Notes)) {
        Complain(line);
    }
    switch (report.Outcome) {
        case ImportOutcome::Unreadable:
            Complain(report.Source + ":" + std::to_string(report.ProblemLine) + ": " +
                     report.Problem + "; nothing was imported");
            return 1;
        case ImportOutcome::Failed:
            Complain(report.Problem);
            return 1;
        case ImportOutcome::NobodyToAdd:
            Complain(report.Source + ": nobody to add");
            return 0;
        case ImportOutcome::ListInUse:
            Complain("The gift list in this folder is already open in another Giftkeeper window.");
            return 1;
        case ImportOutcome::Added:
            break;
    }
    const std::string where = report.ListName + " as " + Records(report.FirstRecord, report.Count);
    if (dryRun) {
        std::string text = "Would add " + People(report.Count) + " to " + where + ":\n";
        for (const auto& [number, name] : listed) {
            char row[32];
            std::snprintf(row, sizeof row, "%8lld  ", static_cast<long long>(number));
            text += row + name + "\n";
        }
        return Tell(text, "nothing was added");
    }
    return Tell(
        "Added " + People(report.Count) + " to " + where + ".\n",
        People(report.Count) + (report.Count == 1 ? " was" : " were") + " added to " + where);
}

}  // namespace giftkeeper
