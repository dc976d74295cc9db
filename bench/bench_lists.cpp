// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_lists.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/records.h"

namespace giftkeeper::bench {

// Makes list files for timing runs and syncs them before returning, so that their pending writes
// stay out of a measurement. A master is built once per size and then copied, while the sparse
// list is written directly. A failed open, write or sync prints errno's text and ends the process.
void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

const std::string& MasterList(std::int32_t records) {
    static std::map<std::int32_t, std::string> masters;
    // Map entries stay in place as others are added, so the returned reference remains valid. An
    // empty name marks a size not yet built.
    std::string& name = masters[records];
    if (name.empty()) {
        name = std::filesystem::absolute("master-" + std::to_string(records) + ".dat");
        const int file = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (file < 0) {
            Fail(name);
        }
        for (std::int32_t number = 1; number <= records; ++number) {
            const std::string record = NamedRecord("Person " + std::to_string(number));
            if (write(file, record.data(), record.size()) != 804) {
                Fail(name);
            }
        }
        if (fsync(file) != 0 || close(file) != 0) {
            Fail(name);
        }
    }
    return name;
}

void PutList(std::int32_t records, const std::string& name) {
    std::filesystem::copy_file(MasterList(records), name,
                               std::filesystem::copy_options::overwrite_existing);
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || fsync(file) != 0 || close(file) != 0) {
        Fail(name);
    }
}

void PutSparseList(const std::string& name, std::string_view first, std::string_view last) {
    constexpr std::int64_t RecordBytes = 804;
    const int file = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    // ftruncate sets the full length without writing data. Both views must hold at least 804
    // bytes, as that many are read whatever their size.
    bool written = file >= 0 && ftruncate(file, SparseRecords * RecordBytes) == 0 &&
                   pwrite(file, first.data(), RecordBytes, 0) == RecordBytes;
    // Records count from zero here, so the last starts at 2147483646 * 804 = 1,726,576,851,384
    // bytes.
    written = written && pwrite(file, last.data(), RecordBytes,
                                (SparseRecords - 1) * RecordBytes) == RecordBytes;
    if (!written || fsync(file) != 0 || close(file) != 0) {
        Fail(name);
    }
}

}  // namespace giftkeeper::bench
