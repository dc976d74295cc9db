// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scratch_folder_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace giftkeeper {

void ScratchFolderFixture::SetUp() {
    // Built here rather than with the fixture, so the folder is entered only when the test's setup
    // begins.
    folder_.emplace();
    ASSERT_TRUE(folder_->IsReady()) << "no scratch folder";
    path_ = folder_->Path();
}

void ScratchFolderFixture::TearDown() {
    // Runs ScratchFolder's destructor now, which goes back and deletes the folder.
    folder_.reset();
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
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. An error other than a missing file also gives false rather than an exception.
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace giftkeeper
