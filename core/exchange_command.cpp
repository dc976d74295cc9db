// SPDX-License-Identifier: GPL-3.0-or-later
// The export and the import: the list found, locked and opened as start-up does, the output
// and the input, and the report of what was done.
#include "core/exchange_command.h"

#include <memory>
#include <vector>

#include "exchange/import_flow.h"
#include "exchange/note_summary.h"
#include "list/exchange_files.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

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

// The flow's counts and notes into the report.
void Reported(const ImportCounts& counts, const NoteSummary& notes, const std::string& listName,
              ImportReport& report) {
    report.ListName = listName;
    report.FirstRecord = counts.First;
    report.Count = counts.Added;
    report.AlreadyThere = counts.AlreadyThere;
    report.Empty = counts.Empty;
    report.Notes = notes.Summed();
    report.Outcome = counts.Added > 0 ? ImportOutcome::Added : ImportOutcome::NobodyToAdd;
}

AddedPerson EachPersonOf(const ImportRequest& request) {
    if (!request.EachPerson) {
        return {};
    }
    return [&request](std::int32_t number, const PersonRecord& person) {
        request.EachPerson(number, person);
    };
}

// Runs the import (or its preview) from `input`, filling the report; the input's own error
// is reported as Unreadable, and nothing of it is imported.
template <typename Flow>
void ImportFrom(ByteSource& input, ImportReport& report, Flow flow) {
    NoteSummary notes;
    try {
        flow(input, notes);
    } catch (const ImportError& error) {
        report.Outcome = ImportOutcome::Unreadable;
        report.Problem = error.what();
        report.ProblemLine = error.Line();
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
            list.ForEachPerson(list.CountRecords(), write);
        });
    });
}

ExportReport ExportPerson(const ListFile& list, const PersonRecord& person,
                          const ExportRequest& request) {
    return Reported(
        [&] { return WritePeople(list, request, [&](const auto& write) { write(person); }); });
}

ImportReport ImportPeople(ByteSource& input, const ImportRequest& request, std::int32_t chunk) {
    return ReportedImport(request, [&](ImportReport& report) {
        const ReadingDay today = LocalToday();
        const AddedPerson each = EachPersonOf(request);
        if (request.DryRun) {
            ListPlace place = FindList();
            // With no list yet, the name it would be created under: in a shared folder where
            // others' entries hold "Phone.Dat", another spelling.
            const std::string newName = place.NewName;
            std::optional<ListFile> list;
            if (!place.Name.empty()) {
                list = ListFile::OpenForReading(std::move(place));
            }
            ImportFrom(input, report, [&](ByteSource& source, NoteSummary& notes) {
                const ImportCounts counts =
                    PreviewImport(list ? &*list : nullptr, source, today, notes, each);
                Reported(counts, notes, list ? list->Name() : newName, report);
            });
            return;
        }
        // Locked as a window locks it: never beside a window on the same list. When there is
        // none yet, it is created only when someone is to be written.
        std::optional<ListFile> list;
        if (!FindList().Name.empty()) {
            list = ListFile::OpenLocked();
            if (!list) {
                report.Outcome = ImportOutcome::ListInUse;
                return;
            }
        }
        struct HeldElsewhere {};
        const ImportTarget target{list ? &*list : nullptr, [&]() -> ListFile& {
                                      if (!list) {
                                          list = ListFile::OpenLocked();
                                          if (!list) {
                                              throw HeldElsewhere();
                                          }
                                      }
                                      return *list;
                                  }};
        try {
            ImportFrom(input, report, [&](ByteSource& source, NoteSummary& notes) {
                const ImportCounts counts = ImportInto(target, source, today, notes, each, chunk);
                Reported(counts, notes, list ? list->Name() : std::string(CreatedListName), report);
            });
        } catch (const HeldElsewhere&) {
            report.Outcome = ImportOutcome::ListInUse;
            return;
        }
        if (list) {
            list->Close();
        }
    });
}

ImportReport ImportPeople(const ImportRequest& request) {
    return ReportedImport(request, [&](ImportReport& report) {
        InputSource input(request.Input);
        report = ImportPeople(input, request);
    });
}

ImportReport ImportPeople(ListFile& list, const ImportRequest& request) {
    return ReportedImport(request, [&](ImportReport& report) {
        InputSource input(request.Input);
        const ReadingDay today = LocalToday();
        const AddedPerson each = EachPersonOf(request);
        ImportFrom(input, report, [&](ByteSource& source, NoteSummary& notes) {
            const ImportCounts counts =
                request.DryRun
                    ? PreviewImport(&list, source, today, notes, each)
                    : ImportInto(ImportTarget{&list, [&list]() -> ListFile& { return list; }},
                                 source, today, notes, each);
            Reported(counts, notes, list.Name(), report);
        });
    });
}

}  // namespace giftkeeper
