// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-line side costs at 100,000 people, every field filled, each figure against
// the least that its work needs with the page cache warm: an export to CSV and to vCard against
// reading the list and writing as many bytes as the export, with the same sync; an import of
// that CSV and that vCard into a folder without a list against reading the file and writing the
// list's 80.4 MB, with the same one write and one sync. And an export of a sparse list of the
// most records a list can number, two of them people, against reading its data alone and
// writing those two: the export costs the list's data, not its length.
//
// The baselines only move bytes, at the speed of memory when the page cache holds them; every
// person's fourteen fields converted between Windows-1252 and UTF-8 (and, on import, checked,
// composed and escaped) is what the figures add. The goals keep that cost in proportion: at
// about 2 microseconds a person out and 4 to 10 in, a cost that grew with the list's square, or
// a sync a person, would miss them by far.
//
// The import's memory is measured on 1,000,000 people against its own at one person: each import
// runs in a child of a small helper forked before anything else, since a child of the benchmark
// itself would count the benchmark's own memory as its own.
//
// Runs in the working directory, which should be on a real disk: every side waits for it, and
// the two sides of a pair run in turn, so that another program's writes slow both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_lists.h"
#include "core/exchange_command.h"
#include "paired_report.h"

namespace giftkeeper::bench {
namespace {

constexpr std::int32_t LargeList = 100000;
constexpr std::size_t RecordBytes = PersonRecord::StoredSize;

// One person with every field filled as a user would: accents, a euro sign, a comma, two lines
// of comments.
PersonRecord Person(std::int32_t number) {
    const std::u16string n(u"0123456789");
    std::u16string digits;
    for (std::int32_t rest = number; rest > 0; rest /= 10) {
        digits.insert(digits.begin(), n[static_cast<std::size_t>(rest % 10)]);
    }
    PersonRecord person;
    person.LeftSet(Field::Name, u"Zo\u00EB Person " + digits);
    person.LeftSet(Field::Age, u"34");
    person.LeftSet(Field::Relation, u"Aunt, mother's side");
    person.LeftSet(Field::HomePhone, u"+44 20 7946 " + digits);
    person.LeftSet(Field::WorkPhone, u"+44 161 496 " + digits);
    person.LeftSet(Field::EMail, u"person" + digits + u"@example.org");
    person.LeftSet(Field::Comments,
                   u"Likes caf\u00E9 au lait and books about trains.\r\nBudget \u20AC40; no "
                   u"wool, it itches.");
    person.LeftSet(Field::Shirt, u"M");
    person.LeftSet(Field::PantsWaist, u"32");
    person.LeftSet(Field::PantsLength, u"34");
    person.LeftSet(Field::Shoes, u"9\u00BD");
    person.LeftSet(Field::Hat, u"7 1/4");
    person.LeftSet(Field::Ring, u"N");
    person.LeftSet(Field::Coat, u"40 regular");
    return person;
}

const std::vector<PersonRecord>& People() {
    static const std::vector<PersonRecord> people = [] {
        std::vector<PersonRecord> all;
        for (std::int32_t number = 1; number <= LargeList; ++number) {
            all.push_back(Person(number));
        }
        return all;
    }();
    return people;
}

void WriteFile(const std::string& name, std::string_view bytes) {
    const int file = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0 || write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(file) != 0 || close(file) != 0) {
        Fail(name);
    }
}

std::string ReadFile(const std::string& name) {
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        Fail(name);
    }
    std::string bytes;
    const std::unique_ptr<char[]> block(new char[1 << 20]);
    for (ssize_t got; (got = read(file, block.get(), 1 << 20)) > 0;) {
        bytes.append(block.get(), static_cast<std::size_t>(got));
    }
    close(file);
    return bytes;
}

// The list of 100,000, and each format's export of it, written once.
const std::string& ListBytes() {
    static const std::string bytes = [] {
        std::string list;
        list.reserve(People().size() * RecordBytes);
        for (const PersonRecord& person : People()) {
            const PersonRecord::StoredForm stored = person.ToStored();
            list.append(stored.begin(), stored.end());
        }
        WriteFile("list.dat", list);
        return list;
    }();
    return bytes;
}

std::string ExportName(ExportFormat format) {
    return format == ExportFormat::Csv ? "people.csv" : "people.vcf";
}

const std::string& Exported(ExportFormat format) {
    static std::string exports[2];
    std::string& text = exports[format == ExportFormat::Csv ? 0 : 1];
    if (text.empty()) {
        text = ExportPeople(format, People());
        WriteFile(ExportName(format), text);
    }
    return text;
}

// Reads a file in blocks of 1 MiB, as the list and an import's file are read.
void ReadInBlocks(const std::string& name) {
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const std::unique_ptr<char[]> block(new char[1 << 20]);
    off_t offset = 0;
    for (ssize_t got; (got = pread(file, block.get(), 1 << 20, offset)) > 0;) {
        offset += got;
    }
    benchmark::DoNotOptimize(offset);
    close(file);
}

// Writes `bytes` to a new file `name` in one write, then waits for the disk.
void WriteAndSync(const std::string& name, std::string_view bytes, bool dataOnly) {
    const int file = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0 || write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (dataOnly ? fdatasync(file) : fsync(file)) != 0 || close(file) != 0) {
        Fail(name);
    }
}

// The list's folder: "export" holds the list, "import" none before each import.
void InFolder(const char* folder) {
    std::filesystem::create_directories(folder);
    if (chdir(folder) != 0) {
        Fail(folder);
    }
}

void Leave() {
    if (chdir("..") != 0) {
        Fail("..");
    }
}

void Export(benchmark::State& state, ExportFormat format) {
    const std::string& list = ListBytes();
    const std::string& text = Exported(format);
    InFolder("export");
    WriteFile("Phone.Dat", list);
    const std::string output = "../out-" + ExportName(format);
    const Work exportList{.Run = [&] {
        if (!ExportList(ExportRequest{format, output}).Succeeded) {
            state.SkipWithError("the export failed");
        }
    }};
    const Work readAndWrite{.Run = [&] {
        ReadInBlocks("../list.dat");
        WriteAndSync("../baseline-" + ExportName(format), text, false);
    }};
    TimeInTurn(state, exportList, readAndWrite);
    Leave();
}

void Import(benchmark::State& state, ExportFormat format) {
    const std::string& list = ListBytes();
    const std::string file = "../" + ExportName(format);
    Exported(format);
    InFolder("import");
    const Work importPeople{
        .Run =
            [&] {
                const ImportReport report = ImportPeople(ImportRequest{file, false, nullptr});
                if (report.Count != static_cast<std::int64_t>(People().size()) ||
                    !report.Notes.empty()) {
                    state.SkipWithError("the import failed");
                }
            },
        .Prepare = [] { std::filesystem::remove("Phone.Dat"); }};
    const Work readAndWrite{.Run = [&] {
        ReadInBlocks(file);
        WriteAndSync("../baseline.dat", list, true);
    }};
    TimeInTurn(state, importPeople, readAndWrite);
    if (ReadFile("Phone.Dat") != list) {
        state.SkipWithError("the import gave other bytes than the list exported");
    }
    Leave();
}

// The most records a list can number, two people among them, at the first and the last, and
// holes between: 1.7 TB long, two blocks of data.
// The sparse list, its two records the people the baseline writes.
void PutSparseList(const std::string& name) {
    const PersonRecord::StoredForm first = Person(1).ToStored();
    const PersonRecord::StoredForm last = Person(2).ToStored();
    bench::PutSparseList(name, {reinterpret_cast<const char*>(first.data()), first.size()},
                         {reinterpret_cast<const char*>(last.data()), last.size()});
}

// Reads the data of a sparse file, found with SEEK_DATA and SEEK_HOLE, in blocks of 1 MiB.
void ReadData(const std::string& name) {
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const std::unique_ptr<char[]> block(new char[1 << 20]);
    const off_t length = lseek(file, 0, SEEK_END);
    off_t total = 0;
    for (off_t data = lseek(file, 0, SEEK_DATA); data >= 0;) {
        const off_t hole = lseek(file, data, SEEK_HOLE);
        for (off_t offset = data; offset < hole;) {
            const ssize_t got =
                pread(file, block.get(), std::min<off_t>(1 << 20, hole - offset), offset);
            if (got <= 0) {
                break;
            }
            offset += got;
            total += got;
        }
        data = hole < length ? lseek(file, hole, SEEK_DATA) : -1;
    }
    benchmark::DoNotOptimize(total);
    close(file);
}

// An export of the sparse list to CSV, in turn with reading its data and writing the two people.
void ExportSparseCsv(benchmark::State& state) {
    InFolder("sparse");
    PutSparseList("Phone.Dat");
    PutSparseList("../sparse.dat");
    const std::vector<PersonRecord> two = {Person(1), Person(2)};
    const std::string text = ExportPeople(ExportFormat::Csv, two);
    const Work exportList{.Run = [&] {
        const ExportReport report = ExportList(ExportRequest{ExportFormat::Csv, "../sparse.csv"});
        if (!report.Succeeded || report.People != 2) {
            state.SkipWithError("the export failed");
        }
    }};
    const Work readAndWrite{.Run = [&] {
        ReadData("../sparse.dat");
        WriteAndSync("../baseline-sparse.csv", text, false);
    }};
    TimeInTurn(state, exportList, readAndWrite);
    if (ReadFile("../sparse.csv") != text) {
        state.SkipWithError("the export wrote other than the two people");
    }
    std::filesystem::remove("Phone.Dat");
    std::filesystem::remove("../sparse.dat");
    Leave();
}

// ---- Memory ------------------------------------------------------------------------------------

constexpr std::int32_t MillionPeople = 1000000;

// The helper's end of two pipes: it reads an input's name, imports it into an empty folder of its
// own in a child, and answers with the child's peak resident memory in bytes, or -1.
class MeasuringHelper {
  public:
    void Start() {
        int requests[2], answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0) {
            Fail("pipe");
        }
        if (fork() == 0) {
            close(requests[1]);
            close(answers[0]);
            Serve(requests[0], answers[1]);
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
    }

    std::int64_t PeakRss(const std::string& input) const {
        const auto size = static_cast<std::uint32_t>(input.size());
        std::int64_t peak = -1;
        if (write(requests_, &size, sizeof size) != sizeof size ||
            write(requests_, input.data(), size) != static_cast<ssize_t>(size) ||
            read(answers_, &peak, sizeof peak) != sizeof peak) {
            return -1;
        }
        return peak;
    }

  private:
    static void Serve(int requests, int answers) {
        for (std::uint32_t size; read(requests, &size, sizeof size) == sizeof size;) {
            std::string input(size, '\0');
            if (read(requests, input.data(), size) != static_cast<ssize_t>(size)) {
                return;
            }
            std::filesystem::create_directories("memory");
            std::filesystem::remove("memory/Phone.Dat");
            const pid_t child = fork();
            if (child == 0) {
                const bool imported =
                    chdir("memory") == 0 &&
                    ImportPeople(ImportRequest{"../" + input, false, nullptr}).Outcome ==
                        ImportOutcome::Added;
                _exit(imported ? 0 : 1);
            }
            int status = 0;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            const std::int64_t peak = WIFEXITED(status) && WEXITSTATUS(status) == 0
                                          ? static_cast<std::int64_t>(usage.ru_maxrss) * 1024
                                          : -1;
            std::filesystem::remove("memory/Phone.Dat");
            if (write(answers, &peak, sizeof peak) != sizeof peak) {
                return;
            }
        }
    }

    int requests_ = -1;
    int answers_ = -1;
};

MeasuringHelper& Helper() {
    static MeasuringHelper helper;
    return helper;
}

// A CSV of `count` people, written once, a piece at a time.
const std::string& PeopleFile(std::int32_t count) {
    static std::map<std::int32_t, std::string> names;
    std::string& name = names[count];
    if (name.empty()) {
        name = "people-" + std::to_string(count) + ".csv";
        const int file = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        const std::unique_ptr<PeopleWriter> writer = MakeWriter(ExportFormat::Csv);
        std::string text;
        writer->Begin(text);
        for (std::int32_t number = 1; number <= count; ++number) {
            writer->Write(Person(number), text);
            if (number == count) {
                writer->End(text);
            }
            if (text.size() >= (1 << 20) || number == count) {
                if (write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                    Fail(name);
                }
                text.clear();
            }
        }
        if (close(file) != 0) {
            Fail(name);
        }
    }
    return name;
}

void PeakRssOfImport(benchmark::State& state, std::int32_t people) {
    const std::string& file = PeopleFile(people);
    for (auto _ : state) {
        const std::int64_t peak = Helper().PeakRss(file);
        if (peak < 0) {
            state.SkipWithError("the measured import failed");
        }
        state.counters["peak_rss"] = static_cast<double>(peak);
    }
}

void PeakRssImportMillion(benchmark::State& state) {
    PeakRssOfImport(state, MillionPeople);
}
void PeakRssImportOne(benchmark::State& state) {
    PeakRssOfImport(state, 1);
}

void ExportCsv(benchmark::State& state) {
    Export(state, ExportFormat::Csv);
}
void ExportVCard(benchmark::State& state) {
    Export(state, ExportFormat::VCard);
}
void ImportCsv(benchmark::State& state) {
    Import(state, ExportFormat::Csv);
}
void ImportVCard(benchmark::State& state) {
    Import(state, ExportFormat::VCard);
}

}  // namespace
}  // namespace giftkeeper::bench

using namespace giftkeeper::bench;

BENCHMARK(ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportVCard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportVCard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportSparseCsv)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(PeakRssImportMillion)->Iterations(1);
BENCHMARK(PeakRssImportOne)->Iterations(1);

int main(int argc, char** argv) {
    // Everything happens in a folder of its own below the working directory.
    std::string folder = "giftkeeper-bench-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        Fail("benchmark folder");
    }
    Helper().Start();
    const int status = RunPairs(argc, argv,
                                {{.Title = "Export of 100,000 people to CSV",
                                  .Figure = "ExportCsv",
                                  .Baseline = "reading the list, writing as many bytes, one sync",
                                  .Goal = 4,
                                  .InTurn = true},
                                 {.Title = "Export of 100,000 people to vCard",
                                  .Figure = "ExportVCard",
                                  .Baseline = "reading the list, writing as many bytes, one sync",
                                  .Goal = 20,
                                  .InTurn = true},
                                 {.Title = "Import of 100,000 people from CSV",
                                  .Figure = "ImportCsv",
                                  .Baseline = "reading the file, writing the list, one sync",
                                  .Goal = 6,
                                  .InTurn = true},
                                 {.Title = "Import of 100,000 people from vCard",
                                  .Figure = "ImportVCard",
                                  .Baseline = "reading the file, writing the list, one sync",
                                  .Goal = 40,
                                  .InTurn = true},
                                 {.Title = "Export of a sparse list of 2^31 - 1 records, 2 people",
                                  .Figure = "ExportSparseCsv",
                                  .Baseline = "reading its data, writing the two people, one sync",
                                  .Goal = 5,
                                  .InTurn = true},
                                 {.Title = "Peak memory, import of 1,000,000 people vs 1",
                                  .Figure = "PeakRssImportMillion",
                                  .Baseline = "PeakRssImportOne",
                                  .Goal = 64,
                                  .Memory = true}});
    if (chdir("..") == 0) {
        std::filesystem::remove_all(folder);
    }
    return status;
}
