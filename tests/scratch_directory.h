// A fresh, empty working directory for a test, and helpers for the files in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace giftkeeper {

// Makes a new temporary directory the working directory for the test's lifetime.
class ScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path_;

  private:
    std::string previous_;
};

// The whole content of a file as bytes; fails the test when it cannot be read.
std::string ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, std::string_view bytes);
bool Exists(const std::string& name);

// The names in the working directory, sorted.
std::vector<std::string> DirectoryNames();

// A stored 804-byte record whose Name is `name` (bytes as stored) and all else spaces.
std::string NamedRecord(std::string_view name);
// `count` records named "Person 1", "Person 2", ...
std::string NumberedRecords(int count);

}  // namespace giftkeeper
