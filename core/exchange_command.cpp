// SPDX-License-Identifier: GPL-3.0-or-later
// The export and the import: the list found, locked and opened as start-up does, the output
// and the input, and the report of what was done.
#include "core/exchange_command.h"

#include <memory>
#include <vector>

#include "exchange/list_people.h"
#include "list/exchange_files.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

// Far more than any address book: a file larger than this is not read into memory.
constexpr std::size_t LargestInput = std::size_t(1) << 30;
// How much of an export is gathered before it is written out.
constexpr std::size_t ExportPiece = std::size_t(1) << 20;

std::string SourceName(const std::string& input) {
    return input == "-" ? "standard input" : input;
}

// Runs `exportPeople`, which writes through `out` and gives how many people it wrote, into a
// report.
template <typename Export>
ExportReport Reported(Export exportPeople) {
    ExportReport report;
    try {
        report.People = exportPeople();
        report.Succeeded = true;
    } catch (const FileError& error) {
        report.Problem = error.what();
    } catch (const std::exception& error) {
        report.Problem = std::string("the export failed: ") + error.what();
    }
    return report;
}

// Writes the people `forEach` gives through the format of `request` to its output.
template <typename ForEach>
std::int64_t WritePeople(const ListFile& list, const ExportRequest& request, ForEach forEach) {
    ExportOutput out(request.Output, list);
    const std::unique_ptr<PeopleWriter> writer = MakeWriter(request.Format);
    std::string text;
    std::int64_t people = 0;
    writer->Begin(text);
    forEach([&](const PersonRecord& person) {
        writer->Write(person, text);
        ++people;
        if (text.size() >= ExportPiece) {
            out.Write(text);
            text.clear();
        }
    });
    writer->End(text);
    out.Write(text);
    out.Finish();
    return people;
}

// The input read and its people, or the report says why not.
std::optional<ImportedPeople> ReadImport(const ImportRequest& request, ImportReport& report) {
    try {
        return ReadPeople(ReadInput(request.Input));
    } catch (const ImportError& error) {
        report.Outcome = ImportOutcome::Unreadable;
        report.Problem = error.what();
        report.ProblemLine = error.Line();
        return std::nullopt;
    }
}

// The import into `list` once its people are read, or, without a list, what a dry run on the
// working folder finds: none there yet.
void AddPeople(ListFile* list, const ImportRequest& request, const ImportedPeople& imported,
               ImportReport& report) {
    const std::vector<PersonRecord>& people = imported.People;
    report.Notes = imported.Notes;
    if (people.empty()) {
        report.Outcome = ImportOutcome::NobodyToAdd;
        if (list) {
            report.ListName = list->Name();
        }
        return;
    }
    if (request.DryRun) {
        report.FirstRecord = list ? list->NextAppendedNumber() : 1;
        report.ListName = list ? list->Name() : std::string(CreatedListName);
    } else {
        report.FirstRecord = list->AppendRecords(people);
        report.ListName = list->Name();
    }
    report.Count = static_cast<std::int64_t>(people.size());
    report.Outcome = ImportOutcome::Added;
    if (request.EachPerson) {
        for (std::size_t index = 0; index < people.size(); ++index) {
            request.EachPerson(report.FirstRecord + static_cast<std::int64_t>(index),
                               people[index]);
        }
    }
}

// Runs `import`, which fills the report, catching what the file layer throws.
template <typename Import>
ImportReport ReportedImport(const ImportRequest& request, Import import) {
    ImportReport report;
    report.Source = SourceName(request.Input);
    try {
        import(report);
    } catch (const FileError& error) {
        report.Outcome = ImportOutcome::Failed;
        report.Problem = error.what();
    } catch (const std::exception& error) {
        report.Outcome = ImportOutcome::Failed;
        report.Problem = std::string("the import failed: ") + error.what();
    }
    return report;
}

}  // namespace

std::optional<ListFile> OpenListForReading() {
    ListPlace place = FindList();
    if (place.Name.empty()) {
        return std::nullopt;
    }
    return ListFile::OpenForReading(std::move(place));
}

ExportReport ExportList(const ExportRequest& request) {
    try {
        const std::optional<ListFile> list = OpenListForReading();
        if (!list) {
            ExportReport report;
            report.Problem = "No gift list in this folder";
            return report;
        }
        return ExportList(*list, request);
    } catch (const FileError& error) {
        ExportReport report;
        report.Problem = error.what();
        return report;
    }
}

ExportReport ExportList(const ListFile& list, const ExportRequest& request) {
    return Reported([&] {
        return WritePeople(list, request, [&](const auto& write) {
            ForEachPerson(list, list.CountRecords(), write);
        });
    });
}

ExportReport ExportPerson(const ListFile& list, const PersonRecord& person,
                          const ExportRequest& request) {
    return Reported(
        [&] { return WritePeople(list, request, [&](const auto& write) { write(person); }); });
}

std::string ReadInput(const std::string& input) {
    InputFile file(input);
    std::string bytes;
    std::vector<unsigned char> block(1 << 16);
    for (;;) {
        const std::size_t got = file.Read(block.data(), block.size());
        if (got == 0) {
            return bytes;
        }
        bytes.append(reinterpret_cast<const char*>(block.data()), got);
        if (bytes.size() > LargestInput) {
            throw FileError(file.Name(), "is larger than 1 GiB, too large to import");
        }
    }
}

Appended AppendPeople(std::span<const PersonRecord> people) {
    // Locked as a window locks it: never beside a window on the same list.
    std::optional<ListFile> list = ListFile::OpenLocked();
    if (!list) {
        Appended inUse;
        inUse.ListInUse = true;
        return inUse;
    }
    Appended appended{false, list->AppendRecords(people), list->Name()};
    list->Close();
    return appended;
}

ImportReport ImportPeople(const ImportRequest& request) {
    return ReportedImport(request, [&](ImportReport& report) {
        const std::optional<ImportedPeople> imported = ReadImport(request, report);
        if (!imported) {
            return;
        }
        if (imported->People.empty() || request.DryRun) {
            std::optional<ListFile> list;
            if (!imported->People.empty()) {
                list = OpenListForReading();
            }
            AddPeople(list ? &*list : nullptr, request, *imported, report);
            return;
        }
        // Locked as a window locks it: never beside a window on the same list.
        std::optional<ListFile> list = ListFile::OpenLocked();
        if (!list) {
            report.Notes = imported->Notes;
            report.Outcome = ImportOutcome::ListInUse;
            return;
        }
        AddPeople(&*list, request, *imported, report);
        list->Close();
    });
}

ImportReport ImportPeople(ListFile& list, const ImportRequest& request) {
    return ReportedImport(request, [&](ImportReport& report) {
        if (const std::optional<ImportedPeople> imported = ReadImport(request, report)) {
            AddPeople(&list, request, *imported, report);
        }
    });
}

}  // namespace giftkeeper
