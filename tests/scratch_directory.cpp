/*
 * Runs a test in a directory of its own and offers byte-level helpers for the files there. SetUp
 * notes the working directory, makes a uniquely named one under the system's temporary directory
 * and enters it; TearDown goes back and deletes it. Relative names given to the helpers resolve
 * against the working directory, so during a test they reach the scratch directory.
 */
#include "scratch_directory.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace giftkeeper {

void ScratchDirectory::SetUp() {
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    previous_ = current;
    // mkdtemp overwrites the six X characters in place, so afterwards the pattern holds the real
    // name.
    std::string pattern = (std::filesystem::temp_directory_path() / "giftkeeper-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
    ASSERT_EQ(chdir(path_.c_str()), 0);
}

void ScratchDirectory::TearDown() {
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

bool Exists(const std::string& name) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string NamedRecord(std::string_view name) {
    std::string record(804, ' ');
    // Takes out as many spaces as it puts in: "Anna" replaces four, and the record stays 804
    // bytes.
    record.replace(0, name.size(), name);
    return record;
}

std::string NumberedRecords(int count) {
    std::string records;
    for (int number = 1; number <= count; ++number) {
        records += NamedRecord("Person " + std::to_string(number));
    }
    return records;
}

}  // namespace giftkeeper
