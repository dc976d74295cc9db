// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange_messages.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "core/exchange_command.h"
#include "exchange/stored_value.h"

namespace giftkeeper {
namespace {

// Turns the result of an export or import into messages and an exit status. Both entry points run
// the core's operation first and then read its report: problems and notes go to standard error,
// the summary of an import to standard output. A dry run takes the same path as a real import, but
// gathers names during the call and prints them after the summary.
void Complain(const std::string& message) {
    std::fprintf(stderr, "giftkeeper: %s\n", message.c_str());
}

std::string People(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " people");
}

// Both ends are included, hence the minus one: first 5 and count 3 give "records 5 to 7".
std::string Records(std::int64_t first, std::int64_t count) {
    return count == 1
               ? "record " + std::to_string(first)
               : "records " + std::to_string(first) + " to " + std::to_string(first + count - 1);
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
        // The callback fills a local vector by reference, so it must not be called after this
        // function returns.
        request.EachPerson = [&](std::int64_t number, const PersonRecord& person) {
            std::string name;
            AppendUtf8(person.DisplayText(Field::Name), name);
            listed.emplace_back(number, std::move(name));
        };
    }
    const ImportReport report = ImportPeople(request);
    // Notes are printed before the outcome is examined, so a failed import shows them too.
    for (const ImportNote& note : report.Notes) {
        Complain(report.Source + ":" + std::to_string(note.Line) + ": " + note.Text);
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
    if (dryRun) {
        std::printf("Would add %s to %s as %s:\n", People(report.Count).c_str(),
                    report.ListName.c_str(), Records(report.FirstRecord, report.Count).c_str());
        for (const auto& [number, name] : listed) {
            std::printf("%8lld  %s\n", static_cast<long long>(number), name.c_str());
        }
        // The printed list is all a dry run produces, so failing to flush it gives status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::printf("Added %s to %s as %s.\n", People(report.Count).c_str(), report.ListName.c_str(),
                Records(report.FirstRecord, report.Count).c_str());
    // The people are already added here, and status 1 promises an unchanged list, so the result of
    // this flush is not used.
    std::fflush(stdout);
    return 0;
}

}  // namespace giftkeeper
