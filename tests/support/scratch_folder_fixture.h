// SPDX-License-Identifier: GPL-3.0-or-later
// A GoogleTest fixture whose every test runs in a scratch folder of its own, and the helpers its
// tests use for the files in it, which fail the test when a file cannot be read or written.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"

namespace giftkeeper {

// Makes a new temporary directory the working directory for the test's lifetime.
class ScratchFolderFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path_;

  private:
    std::optional<ScratchFolder> folder_;
};

// The whole content of a file as bytes; fails the test when it cannot be read.
std::string ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, std::string_view bytes);
bool Exists(const std::string& name);

// The names in the working directory, sorted.
std::vector<std::string> DirectoryNames();

}  // namespace giftkeeper
