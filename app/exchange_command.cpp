// SPDX-License-Identifier: GPL-3.0-or-later
// --export and --import: the list found, locked and opened as start-up does, the output and
// the input, and what the user is told.
#include "app/exchange_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "exchange/list_people.h"
#include "exchange/stored_value.h"
#include "list/file_calls.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

// Runs an export or an import of the list without a window. RunExport opens the list for reading
// and gives ExportPeopleTo a callback that walks its records, which a PeopleWriter turns into text
// for an ExportOutput. RunImport reads and parses the whole input before it touches the list, then
// either prints what it would do or has AppendPeople lock the list and write. The steps report
// failure by throwing, and the two Run functions turn that into a message and status 1.
constexpr std::int64_t RecordBytes = PersonRecord::StoredSize;
// Far more than any address book: a file larger than this is not read into memory.
constexpr std::size_t LargestInput = std::size_t(1) << 30;
constexpr const char* StandardOutput = "standard output";

void Complain(const std::string& message) {
    std::fprintf(stderr, "giftkeeper: %s\n", message.c_str());
}

// Device and inode together tell one file from another, whatever path or link led to it; an inode
// number alone can recur on another file system.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void WriteAll(int descriptor, const std::string& name, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part: if 4 of 10 bytes go out, the next round offers the other 6. A
        // call that a signal interrupts before it wrote anything is simply repeated.
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(name, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Where an export goes: standard output or a file, never the list itself.
class ExportOutput {
  public:
    // The order matters: open without truncating, compare with the list, and only then empty the
    // file.
    ExportOutput(const std::string& output, const ListFile& list)
        : name_(output.empty() ? StandardOutput : output) {
        const struct stat listStatus = StatusOf(list.Number(), list.Name());
        if (output.empty()) {
            descriptor_ = STDOUT_FILENO;
        } else {
            // Not truncated on opening: it may turn out to be the list. New files are for their
            // owner's eyes only, as the list is.
            file_ = OpenIn(AT_FDCWD, output, O_WRONLY | O_CREAT | O_NOCTTY, output, 0600);
            descriptor_ = file_.Get();
        }
        // Standard output is compared as well, since a shell's ">>" may have pointed it at the
        // list.
        const struct stat status = StatusOf(descriptor_, name_);
        if (SameFile(status, listStatus)) {
            throw FileError(name_, "is the gift list itself; an export never writes the list");
        }
        regular_ = S_ISREG(status.st_mode);
        // Only a regular file opened here is emptied. Standard output keeps what a redirection put
        // there, and a device or a pipe has no length to set.
        if (file_.IsOpen() && regular_) {
            SetLength(descriptor_, name_, 0);
        }
    }

    void Write(std::string_view bytes) { WriteAll(descriptor_, name_, bytes); }

    // To be called after the last Write. Standard output is not closed, as this object did not
    // open it, and only a regular file is synced, since a pipe cannot be.
    void Finish() {
        if (file_.IsOpen()) {
            if (regular_) {
                SyncFile(descriptor_, name_);
            }
            CloseFile(file_, name_);
        }
    }

  private:
    std::string name_;
    Descriptor file_;
    int descriptor_ = -1;
    bool regular_ = false;
};

std::string People(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " person" : " people");
}

// Both ends are included: first 5 and count 3 give "records 5 to 7". The count must not be 0,
// which RunImport sees to by returning early.
std::string Records(std::int64_t first, std::size_t count) {
    return count == 1 ? "record " + std::to_string(first)
                      : "records " + std::to_string(first) + " to " +
                            std::to_string(first + static_cast<std::int64_t>(count) - 1);
}

// The record that the first person appended gets, after a list of `length` bytes.
std::int64_t FirstNewRecord(std::int64_t length) {
    // Rounds up, so a record cut short counts as one. An empty list gives 1; two whole records and
    // one byte more give 3 + 1 = 4.
    return (length + RecordBytes - 1) / RecordBytes + 1;
}

}  // namespace

std::optional<ListFile> OpenListForReading() {
    ListPlace place = FindList();
    if (place.Name.empty()) {
        return std::nullopt;
    }
    return ListFile::OpenForReading(std::move(place));
}

void ExportPeopleTo(ExportFormat format, const std::string& output, const ListFile& list,
                    const PeopleSource& people) {
    ExportOutput out(output, list);
    const std::unique_ptr<PeopleWriter> writer = MakeWriter(format);
    std::string text;
    writer->Begin(text);
    people([&](const PersonRecord& person) {
        writer->Write(person, text);
        // Passed on about every mebibyte, so memory does not grow with the length of the list.
        if (text.size() >= (1 << 20)) {
            out.Write(text);
            text.clear();
        }
    });
    writer->End(text);
    out.Write(text);
    out.Finish();
}

int RunExport(ExportFormat format, const std::string& output) {
    try {
        const std::optional<ListFile> list = OpenListForReading();
        if (!list) {
            Complain("No gift list in this folder");
            return 1;
        }
        // The callback runs inside ExportPeopleTo, while `list` is still alive, so capturing it by
        // reference is enough.
        ExportPeopleTo(format, output, *list, [&list](const auto& visit) {
            ForEachPerson(*list, list->CountRecords(), visit);
        });
        return 0;
    } catch (const FileError& error) {
        Complain(error.what());
    } catch (const std::exception& error) {
        Complain(std::string("the export failed: ") + error.what());
    }
    return 1;
}

std::string ReadInput(const std::string& input) {
    const bool standardInput = input == "-";
    const std::string name = standardInput ? "standard input" : input;
    Descriptor file;
    if (!standardInput) {
        file = OpenIn(AT_FDCWD, input, O_RDONLY | O_NOCTTY, input);
    }
    const int descriptor = standardInput ? STDIN_FILENO : file.Get();
    // A directory can be opened for reading, so it is turned away by its type, also when standard
    // input is one.
    if (S_ISDIR(StatusOf(descriptor, name).st_mode)) {
        throw FileError(name, EISDIR);
    }
    std::string bytes;
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = read(descriptor, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(name, errno);
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(block.data(), static_cast<std::size_t>(got));
        // Checked as the bytes arrive, because a pipe does not tell its size beforehand. Exactly 1
        // << 30 bytes are still accepted, and at most one block is held beyond that.
        if (bytes.size() > LargestInput) {
            throw FileError(name, "is larger than 1 GiB, too large to import");
        }
    }
}

std::int32_t AppendPeopleTo(ListFile& list, std::span<const PersonRecord> people) {
    const std::int64_t length = list.Length();
    const std::int64_t first = FirstNewRecord(length);
    // first - 1 counts the records there are, so the sum is the number of the last new one. It
    // must fit the 32 bits of a record number; after 2147483646 records there is room for one
    // more. Checked in 64 bits and before any write, which also keeps the casts below in range.
    if (first - 1 + static_cast<std::int64_t>(people.size()) >
        std::numeric_limits<std::int32_t>::max()) {
        throw FileError(list.Name(), "cannot number that many more records");
    }
    if (length % RecordBytes == 0) {
        list.WriteRecords(static_cast<std::int32_t>(first), people);
    } else {
        // The record cut short, as it reads, goes first in the same write.
        std::vector<PersonRecord> records;
        records.reserve(people.size() + 1);
        // With two whole records and part of a third, first is 4: record 3 is read, written back
        // at full size, and the new people follow from 4.
        records.push_back(list.ReadRecord(static_cast<std::int32_t>(first - 1)));
        records.insert(records.end(), people.begin(), people.end());
        list.WriteRecords(static_cast<std::int32_t>(first - 1), records);
    }
    // The first new person's number in both cases, not that of the completed record.
    return static_cast<std::int32_t>(first);
}

Appended AppendPeople(std::span<const PersonRecord> people) {
    // Locked as a window locks it: never beside a window on the same list.
    std::optional<ListFile> list = ListFile::OpenLocked();
    if (!list) {
        Appended inUse;
        inUse.ListInUse = true;
        return inUse;
    }
    // The braces evaluate from left to right, so the people are appended before the name is taken.
    Appended appended{false, AppendPeopleTo(*list, people), list->Name()};
    list->Close();
    return appended;
}

bool IsImportableFile(const std::string& file) {
    try {
        // Reads and parses the whole file and drops the result, so it costs as much as the reading
        // part of an import. Whatever goes wrong counts as no.
        ReadPeople(ReadInput(file));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int RunImport(const std::string& input, bool dryRun) {
    const std::string source = input == "-" ? "standard input" : input;
    try {
        ImportedPeople imported;
        try {
            // The inner try is for ImportError alone, whose line number goes into the message; a
            // file that cannot be read is left to the handlers at the end.
            imported = ReadPeople(ReadInput(input));
        } catch (const ImportError& error) {
            Complain(source + ":" + std::to_string(error.Line()) + ": " + error.what() +
                     "; nothing was imported");
            return 1;
        }
        // Shown before the checks below, so a dry run and an input with nobody in it give their
        // notes too.
        for (const ImportNote& note : imported.Notes) {
            Complain(source + ":" + std::to_string(note.Line) + ": " + note.Text);
        }
        const std::vector<PersonRecord>& people = imported.People;
        if (people.empty()) {
            Complain(source + ": nobody to add");
            return 0;
        }
        if (dryRun) {
            // Opened for reading only, and nothing is created: without a list the numbering starts
            // from length 0, at record 1, under the name a new list would get.
            const std::optional<ListFile> list = OpenListForReading();
            const std::int64_t first = FirstNewRecord(list ? list->Length() : 0);
            const std::string listName = list ? list->Name() : std::string(CreatedListName);
            std::printf("Would add %s to %s as %s:\n", People(people.size()).c_str(),
                        listName.c_str(), Records(first, people.size()).c_str());
            for (std::size_t index = 0; index < people.size(); ++index) {
                std::string name;
                AppendUtf8(people[index].DisplayText(Field::Name), name);
                std::printf("%8lld  %s\n",
                            static_cast<long long>(first) + static_cast<long long>(index),
                            name.c_str());
            }
            // The printed text is all a dry run yields, so failing to put it out is a failure.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const Appended appended = AppendPeople(people);
        if (appended.ListInUse) {
            Complain("The gift list in this folder is already open in another Giftkeeper window.");
            return 1;
        }
        std::printf("Added %s to %s as %s.\n", People(people.size()).c_str(),
                    appended.ListName.c_str(), Records(appended.First, people.size()).c_str());
        // The result is not looked at: the people are in the list by now, and status 1 would say
        // that it was left as it was.
        std::fflush(stdout);
        return 0;
    } catch (const FileError& error) {
        Complain(error.what());
    } catch (const std::exception& error) {
        Complain(std::string("the import failed: ") + error.what());
    }
    return 1;
}

}  // namespace giftkeeper
