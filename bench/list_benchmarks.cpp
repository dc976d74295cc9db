// SPDX-License-Identifier: GPL-3.0-or-later
// What the list costs at 100,000 records (80.4 MB), each figure against the least that its work
// needs, on the same list with the page cache warm: a search that finds nothing against reading
// the file; a Delete against copying the file with the sync and rename a removal needs; Next,
// Previous and New against one record read and written with the same sync, and New from a
// record that is not the last against the two writes it makes in turn; a search for the
// last person of a sparse list of 2^31 - 1 records (1.7 TB, two records of data) against reading
// its data; a Delete of that list's first record against copying its data, moved by a record,
// with the same sync and rename; the time the window's thread spends in a Delete at 1,000,000
// records (804 MB), the old list closed on a thread of its own, against the copy alone; and the
// peak memory of searching and deleting at 100,000 records against 10.
//
// Runs in the working directory, which should be on a real disk: every save waits for it. The
// pairs that wait for the disk run their two sides in turn, so that another program's writes
// slow both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_lists.h"
#include "core/commands.h"
#include "core/list_browser.h"
#include "core/name_search.h"
#include "paired_report.h"
#include "support/answering_window.h"
#include "support/program_logic.h"
#include "support/records.h"

namespace giftkeeper::bench {
namespace {

constexpr std::int32_t LargeList = 100000;
constexpr std::int64_t RecordBytes = PersonRecord::StoredSize;

// The baselines' read buffer. Page-aligned, so that the copy out of the page cache takes the
// same path on every run: a plain new[] block that starts 16 bytes into a page lands on a path
// several times slower on some processors, and the pair would compare unlike with unlike.
constexpr std::size_t BaselineBlockBytes = 1 << 20;
struct PageAlignedBlock {
    alignas(4096) char Bytes[BaselineBlockBytes];
};

// The program on a list of `records`, as after start-up, through a window that answers Yes and
// searches for a name that is not there.
// The list must be in place as PHONE.DAT.
struct Program {
    Program() { Browser.Load(); }
    void GoTo(std::int32_t record) { Browser.GoTo(record); }

    ProgramLogic<AnsweringWindow> Logic{[](const Text&, BoxStyle) { return BoxAnswer::Yes; },
                                        [](const Text&) { return Text(u"Nobody Here"); }};
    ListBrowser& Browser = Logic.Browser;
};

void SearchNotFound(benchmark::State& state) {
    PutList(LargeList, "PHONE.DAT");
    Program program;
    for (auto _ : state) {
        cmdSearch_Click(program.Browser);
    }
}

void ReadWholeFile(benchmark::State& state) {
    PutList(LargeList, "PHONE.DAT");
    const int file = open("PHONE.DAT", O_RDONLY | O_CLOEXEC);
    const auto block = std::make_unique<PageAlignedBlock>();
    for (auto _ : state) {
        off_t offset = 0;
        for (ssize_t got; (got = pread(file, block->Bytes, BaselineBlockBytes, offset)) > 0;) {
            offset += got;
        }
        benchmark::DoNotOptimize(offset);
    }
    close(file);
}

// A sparse list of the most records a list can number: Person 1 first, Person 2 last, nothing
// but a hole between them.
void PutSparseList(const char* name = "PHONE.DAT") {
    bench::PutSparseList(name, NamedRecord("Person 1"), NamedRecord("Person 2"));
}

void SearchSparseFindsLast(benchmark::State& state) {
    PutSparseList();
    Program program;
    for (auto _ : state) {
        const std::int32_t found =
            FindName(program.Browser.List(), program.Browser.RecordCount(), u"PERSON 2");
        if (found != SparseRecords) {
            state.SkipWithError("the last person was not found");
        }
    }
}

// Finds the sparse list's data with SEEK_DATA and SEEK_HOLE and reads it, as little as a search
// can do.
void ReadSparseData(benchmark::State& state) {
    PutSparseList();
    const int file = open("PHONE.DAT", O_RDONLY | O_CLOEXEC);
    const auto block = std::make_unique<PageAlignedBlock>();
    for (auto _ : state) {
        std::int64_t total = 0;
        for (off_t data = lseek(file, 0, SEEK_DATA); data >= 0;) {
            const off_t hole = lseek(file, data, SEEK_HOLE);
            for (off_t offset = data; offset < hole;) {
                const ssize_t got = pread(
                    file, block->Bytes, std::min<off_t>(BaselineBlockBytes, hole - offset), offset);
                if (got <= 0) {
                    break;
                }
                offset += got;
                total += got;
            }
            data = lseek(file, hole, SEEK_DATA);
        }
        benchmark::DoNotOptimize(total);
    }
    close(file);
}

// The baselines work on a list of their own, so that neither side of a pair touches the other's.
constexpr char BaselineList[] = "BASELINE.DAT";

// What a removal needs at the least: the list of `records` copied, synced and renamed, the
// folder synced.
void CopyListSyncRename(std::int64_t records = LargeList) {
    const int source = open(BaselineList, O_RDONLY | O_CLOEXEC);
    const int copy = open("COPY.TMP", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    off_t in = 0, out = 0;
    while (copy_file_range(source, &in, copy, &out, records * RecordBytes, 0) > 0) {
    }
    if (fsync(copy) != 0 || close(copy) != 0 || close(source) != 0 ||
        rename("COPY.TMP", "COPY.DAT") != 0) {
        Fail("COPY.TMP");
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(directory);
    close(directory);
}

// Delete record 1, each time of a fresh list, in turn with copying a list as a removal needs.
void DeleteFirst(benchmark::State& state) {
    PutList(LargeList, "PHONE.DAT");
    Program program;
    const Work deleteFirst{.Run = [&] { cmdDelete_Click(program.Browser); },
                           .Prepare =
                               [&] {
                                   PutList(LargeList, "PHONE.DAT");
                                   program.Browser.UseList(ListFile::OpenList(), LargeList);
                                   program.GoTo(1);
                               }};
    const Work copySyncRename{.Run = [] { CopyListSyncRename(); },
                              .Prepare = [] { PutList(LargeList, BaselineList); }};
    TimeInTurn(state, deleteFirst, copySyncRename);
}

constexpr std::int32_t MillionList = 1000000;

// What the window's thread spends in a Delete of record 1 of 1,000,000: the command, then the
// replaced list handed to its own thread to be closed, as the window does once the new record is
// shown; in turn with the copy alone, the old copy removed beforehand, so that neither side
// waits for freeing the blocks of 804 MB.
void DeleteFirstOfAMillion(benchmark::State& state) {
    PutList(MillionList, "PHONE.DAT");
    Program program;
    const Work deleteFirst{.Run =
                               [&] {
                                   cmdDelete_Click(program.Browser);
                                   program.Browser.CloseReplacedList();
                               },
                           .Prepare =
                               [&] {
                                   PutList(MillionList, "PHONE.DAT");
                                   // Waits for the list closed aside the time before.
                                   program.Browser.UseList(ListFile::OpenList(), MillionList);
                                   program.GoTo(1);
                               }};
    const Work copy{.Run = [] { CopyListSyncRename(MillionList); },
                    .Prepare =
                        [] {
                            PutList(MillionList, BaselineList);
                            std::filesystem::remove("COPY.DAT");
                        }};
    TimeInTurn(state, deleteFirst, copy);
    std::filesystem::remove("PHONE.DAT");
    std::filesystem::remove(BaselineList);
    std::filesystem::remove("COPY.DAT");
}

// What a removal of the first record of the sparse list needs at the least: its data read and
// written one record earlier, holes left as holes, the length set, synced and renamed.
void CopySparseDataSyncRename() {
    const int source = open(BaselineList, O_RDONLY | O_CLOEXEC);
    const int copy = open("COPY.TMP", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::unique_ptr<char[]> block(new char[1 << 20]);
    const off_t length = SparseRecords * RecordBytes;
    for (off_t data = lseek(source, RecordBytes, SEEK_DATA); data >= 0;) {
        const off_t hole = lseek(source, data, SEEK_HOLE);
        for (off_t offset = data; offset < hole;) {
            const ssize_t got =
                pread(source, block.get(), std::min<off_t>(1 << 20, hole - offset), offset);
            if (got <= 0 || pwrite(copy, block.get(), got, offset - RecordBytes) != got) {
                Fail("COPY.TMP");
            }
            offset += got;
        }
        data = hole < length ? lseek(source, hole, SEEK_DATA) : -1;
    }
    if (ftruncate(copy, length - RecordBytes) != 0 || fsync(copy) != 0 || close(copy) != 0 ||
        close(source) != 0 || rename("COPY.TMP", "COPY.DAT") != 0) {
        Fail("COPY.TMP");
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(directory);
    close(directory);
}

// Delete record 1 of the sparse list, each time of a fresh one, in turn with copying its data.
void DeleteSparseFirst(benchmark::State& state) {
    PutSparseList();
    Program program;
    const Work deleteFirst{.Run = [&] { cmdDelete_Click(program.Browser); },
                           .Prepare =
                               [&] {
                                   PutSparseList();
                                   program.Browser.UseList(ListFile::OpenList(), SparseRecords);
                                   program.GoTo(1);
                               }};
    const Work copyData{.Run = CopySparseDataSyncRename,
                        .Prepare = [] { PutSparseList(BaselineList); }};
    TimeInTurn(state, deleteFirst, copyData);
}

// A fresh copy of the list of 100,000 as the baselines' own, open for reading and writing.
class BaselineFile {
  public:
    BaselineFile() {
        PutList(LargeList, BaselineList);
        file_ = open(BaselineList, O_RDWR | O_CLOEXEC);
        if (file_ < 0) {
            Fail(BaselineList);
        }
    }
    ~BaselineFile() { close(file_); }
    BaselineFile(const BaselineFile&) = delete;
    BaselineFile& operator=(const BaselineFile&) = delete;

  protected:
    // Reads the record at `from` and writes it at `to`, then syncs, as saving a record does.
    void Move(off_t from, off_t to) {
        char record[RecordBytes];
        if (pread(file_, record, RecordBytes, from) != RecordBytes ||
            pwrite(file_, record, RecordBytes, to) != RecordBytes || fdatasync(file_) != 0) {
            Fail(BaselineList);
        }
    }

  private:
    int file_ = -1;
};

// One record read and written in place, as Next and Previous touch them, with the same sync.
class RecordInPlace : BaselineFile {
  public:
    void operator()() {
        const off_t offset = static_cast<off_t>((number_++ % LargeList) * RecordBytes);
        Move(offset, offset);
    }

  private:
    std::int64_t number_ = LargeList / 2;
};

// One record read and one written at the end of the file, as New adds it, with the same sync.
class RecordAppend : BaselineFile {
  public:
    void operator()() {
        Move(end_ - RecordBytes, end_);
        end_ += RecordBytes;
    }

  private:
    off_t end_ = static_cast<off_t>(LargeList * RecordBytes);
};

// One record read and written in place, then one read and one written at the end of the file,
// each with the same sync: the two writes, one after the other on the disk, that New makes from
// a record that is not the last.
class RecordInPlaceThenAppend : BaselineFile {
  public:
    void operator()() {
        const off_t offset = static_cast<off_t>(LargeList / 2 * RecordBytes);
        Move(offset, offset);
        Move(end_ - RecordBytes, end_);
        end_ += RecordBytes;
    }

  private:
    off_t end_ = static_cast<off_t>(LargeList * RecordBytes);
};

// A command on the list of 100,000 at `record`, in turn with its baseline. With `stay` the
// command starts at `record` every time; otherwise where the last one left it.
template <typename Baseline>
void CommandInTurn(benchmark::State& state, void (*command)(ListBrowser&), std::int32_t record,
                   bool stay = false) {
    PutList(LargeList, "PHONE.DAT");
    Program program;
    program.GoTo(record);
    Baseline baseline;
    const Work figure{.Run = [&] { command(program.Browser); },
                      .Prepare =
                          [&] {
                              if (stay) {
                                  program.GoTo(record);
                              }
                          }};
    TimeInTurn(state, figure, {.Run = [&] { baseline(); }});
}

void Next(benchmark::State& state) {
    CommandInTurn<RecordInPlace>(state, cmdNext_Click, LargeList / 2);
}
void Previous(benchmark::State& state) {
    CommandInTurn<RecordInPlace>(state, cmdPrevious_Click, LargeList);
}
void New(benchmark::State& state) {
    CommandInTurn<RecordAppend>(state, cmdNew_Click, LargeList);
}
void NewFromMiddle(benchmark::State& state) {
    CommandInTurn<RecordInPlaceThenAppend>(state, cmdNew_Click, LargeList / 2, true);
}

// The peak resident memory of a child that starts on a list of `records`, searches it for a
// name that is not there and deletes record 1.
void PeakRss(benchmark::State& state, std::int32_t records) {
    const std::string folder = "rss-" + std::to_string(records);
    std::filesystem::create_directory(folder);
    MasterList(records);
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder.c_str()) != 0) {
                _exit(1);
            }
            std::filesystem::copy_file(MasterList(records), "PHONE.DAT",
                                       std::filesystem::copy_options::overwrite_existing);
            Program* program = new Program;
            cmdSearch_Click(program->Browser);
            cmdDelete_Click(program->Browser);
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the measuring child failed");
        }
        state.counters["peak_rss"] = static_cast<double>(usage.ru_maxrss) * 1024;
    }
}

void PeakRssLarge(benchmark::State& state) {
    PeakRss(state, LargeList);
}
void PeakRssSmall(benchmark::State& state) {
    PeakRss(state, 10);
}

}  // namespace
}  // namespace giftkeeper::bench

using namespace giftkeeper::bench;

BENCHMARK(SearchNotFound)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSparseFindsLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadSparseData)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteFirst)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(DeleteSparseFirst)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DeleteFirstOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Next)->Unit(benchmark::kMicrosecond);
BENCHMARK(Previous)->Unit(benchmark::kMicrosecond);
BENCHMARK(New)->Unit(benchmark::kMicrosecond);
BENCHMARK(NewFromMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeakRssLarge)->Iterations(1);
BENCHMARK(PeakRssSmall)->Iterations(1);

int main(int argc, char** argv) {
    // Everything happens in a folder of its own below the working directory.
    std::string folder = "giftkeeper-bench-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        Fail("benchmark folder");
    }
    const int status = RunPairs(
        argc, argv,
        {{"Search that finds nothing, 100,000 records", "SearchNotFound", "ReadWholeFile", 1.5},
         {"Search for the last of a sparse 2^31 - 1", "SearchSparseFindsLast", "ReadSparseData", 2},
         {.Title = "Delete record 1 of 100,000",
          .Figure = "DeleteFirst",
          .Baseline = "copying the list with the same sync and rename",
          .Goal = 1.10,
          .InTurn = true},
         {.Title = "Delete record 1 of 1,000,000: the window's time",
          .Figure = "DeleteFirstOfAMillion",
          .Baseline = "copying the list with the same sync and rename",
          .Goal = 1.5,
          .InTurn = true},
         {.Title = "Delete record 1 of a sparse 2^31 - 1",
          .Figure = "DeleteSparseFirst",
          .Baseline = "copying its data with the same sync and rename",
          .Goal = 2,
          .InTurn = true},
         {.Title = "Next in 100,000 records",
          .Figure = "Next",
          .Baseline = "one record read and written in place with the same sync",
          .Goal = 2,
          .InTurn = true},
         {.Title = "Previous in 100,000 records",
          .Figure = "Previous",
          .Baseline = "one record read and written in place with the same sync",
          .Goal = 2,
          .InTurn = true},
         {.Title = "New in 100,000 records",
          .Figure = "New",
          .Baseline = "one record read and one appended with the same sync",
          .Goal = 2,
          .InTurn = true},
         {.Title = "New from record 50,000 of 100,000",
          .Figure = "NewFromMiddle",
          .Baseline = "one record written in place, then one appended, each synced",
          .Goal = 1.25,
          .InTurn = true},
         {"Peak memory, search and delete: 100,000 vs 10", "PeakRssLarge", "PeakRssSmall", 2,
          true}});
    if (chdir("..") == 0) {
        std::filesystem::remove_all(folder);
    }
    return status;
}
