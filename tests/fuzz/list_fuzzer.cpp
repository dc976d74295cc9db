// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as the list file, then as a sequence of what a user does,
// then as a file to import. The program must never crash, never change the list by reading it,
// and keep 1 <= CurrentRecord <= RecordCount after every command. The list it leaves exports
// to every format, and the CSV and vCard read back. A file that imports gives people whose CSV
// and vCard read back to the same records, with nothing to note.
//
// Input: two bytes (little-endian) giving the length of the list file, the list file's bytes,
// then commands, one byte each, some followed by their own bytes (text typed, a box's answer);
// what is left after the commands (an Exit answered Yes ends them) is the file to import.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/about_box.h"
#include "core/commands.h"
#include "core/list_browser.h"
#include "core/name_search.h"
#include "exchange/exchange.h"
#include "exchange/list_people.h"
#include "support/answering_window.h"
#include "support/program_logic.h"
#include "support/scratch_folder.h"

using namespace giftkeeper;

namespace {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    std::uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
    std::string Rest() { return Bytes(size_ - std::min(position_, size_)); }
    std::string Bytes(std::size_t count) {
        count = std::min(count, size_ - std::min(position_, size_));
        std::string bytes(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return bytes;
    }
    // Up to `width` UTF-16 units, any value, surrogates and NUL among them.
    Text Typed(std::size_t width) {
        Text text;
        for (std::size_t length = std::min<std::size_t>(Byte(), width); length > 0 && !Empty();
             --length) {
            text += static_cast<char16_t>(Byte() | (Byte() << 8));
        }
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

std::string FileBytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Reading `people` back from each format never fails. With `exact` it gives each record as it
// was and notes nothing: people that an import gave hold only what an import stores unchanged.
void CheckReadBack(const std::vector<PersonRecord>& people, bool exact) {
    std::vector<PersonRecord> someone;
    for (const PersonRecord& person : people) {
        if (!IsEmptyPerson(person)) {
            someone.push_back(person);
        }
    }
    ExportPeople(ExportFormat::Html, people);
    if (someone.empty()) {
        return;
    }
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::VCard}) {
        try {
            const ImportedPeople back = ReadPeople(ExportPeople(format, people));
            // A list's record may hold no more than line breaks in one-line fields, which an
            // import stores as spaces: such a person reads back as nobody.
            Check(exact ? back.People.size() == someone.size()
                        : back.People.size() <= someone.size());
            if (exact) {
                Check(back.Notes.empty());
                for (std::size_t index = 0; index < someone.size(); ++index) {
                    Check(back.People[index].ToStored() == someone[index].ToStored());
                }
            }
        } catch (const ImportError&) {
            Check(false);  // what Giftkeeper writes, it reads
        }
    }
}

void CheckImport(const std::string& file) {
    try {
        CheckReadBack(ReadPeople(file).People, true);
    } catch (const ImportError& error) {
        Check(error.Line() >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder in memory when there is one: every save waits for the disk.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    static const ScratchFolder folder(base);
    if (!folder.IsReady()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path());
    }
    Input input(data, size);
    const std::size_t listLength = input.Byte() | (input.Byte() << 8);
    const std::string list = input.Bytes(listLength);
    {
        std::ofstream file("Phone.Dat", std::ios::binary);
        file.write(list.data(), static_cast<std::streamsize>(list.size()));
    }

    ProgramLogic<AnsweringWindow> program(
        [&](const Text&, int style) {
            return style & MB_YESNO ? (input.Byte() & 1 ? IDYES : IDNO) : IDOK;
        },
        [&](const Text&) { return input.Typed(48); });
    auto& [window, countdown, browser] = program;
    try {
        browser.Load();
        Check(FileBytes("Phone.Dat") == list);
        for (int command = 0; command < 64 && !input.Empty() && !window.Ended; ++command) {
            const std::uint8_t code = input.Byte();
            switch (code % 8) {
                case 0: {
                    const Field field = AllFields[(code >> 3) % FieldCount];
                    window.SetFieldText(field, input.Typed(LayoutOf(field).Width));
                    break;
                }
                case 1:
                    cmdNew_Click(browser);
                    break;
                case 2:
                    cmdNext_Click(browser);
                    break;
                case 3:
                    cmdPrevious_Click(browser);
                    break;
                case 4:
                    cmdDelete_Click(browser);
                    break;
                case 5:
                    cmdSearch_Click(browser);
                    break;
                case 6:
                    cmdExit_Click(browser);
                    break;
                default:
                    cmdAbout_Click(window);
                    break;
            }
            if (!window.Ended) {
                Check(1 <= browser.CurrentRecord() &&
                      browser.CurrentRecord() <= browser.RecordCount());
                Check(browser.List().Length() <=
                      static_cast<std::int64_t>(browser.RecordCount()) * 804 + 803);
            }
        }
        if (browser.List().IsOpen()) {  // Exit closes it
            std::vector<PersonRecord> people;
            ForEachPerson(browser.List(), browser.List().CountRecords(),
                          [&](const PersonRecord& person) { people.push_back(person); });
            CheckReadBack(people, false);
        }
    } catch (const FileError&) {
        // Only a failing disk makes these; here a failure would be a fault of the program.
        Check(false);
    }
    CheckImport(input.Rest());
    return 0;
}
