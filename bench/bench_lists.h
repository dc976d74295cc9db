// SPDX-License-Identifier: GPL-3.0-or-later
// Lists for the benchmarks: people named "Person 1", "Person 2", ..., written once per size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace giftkeeper::bench {

// Stops the benchmark run with the system's reason.
[[noreturn]] void Fail(const std::string& what);

// The name of a list of `records` people in the working directory, written the first time.
const std::string& MasterList(std::int32_t records);

// Puts a fresh copy of that list in place as `name`, synced, so that no benchmark pays for
// another's writes.
void PutList(std::int32_t records, const std::string& name);

// The longest list there can be, 2^31 - 1 records: a sparse file whose only data are its first
// and its last record, the 804 bytes `first` and `last`.
inline constexpr std::int64_t SparseRecords = 2147483647;

// Writes that list as `name`, synced.
void PutSparseList(const std::string& name, std::string_view first, std::string_view last);

}  // namespace giftkeeper::bench
