// SPDX-License-Identifier: GPL-3.0-or-later
// Lists for the benchmarks: people named "Person 1", "Person 2", ..., written once per size.
#pragma once

#include <cstdint>
#include <string>

namespace giftkeeper::bench {

// Stops the benchmark run with the system's reason.
[[noreturn]] void Fail(const std::string& what);

// The name of a list of `records` people in the working directory, written the first time.
const std::string& MasterList(std::int32_t records);

// Puts a fresh copy of that list in place as `name`, synced, so that no benchmark pays for
// another's writes.
void PutList(std::int32_t records, const std::string& name);

}  // namespace giftkeeper::bench
