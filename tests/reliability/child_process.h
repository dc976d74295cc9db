// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program as a child in the working directory and collects its standard output.
#pragma once

#include <string>
#include <vector>

namespace giftkeeper {

struct ChildResult {
    int ExitStatus = -1;  // -1 when it did not exit normally
    int Signal = 0;       // the signal that ended it, if any
    std::string Output;
};

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment);

}  // namespace giftkeeper
