// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh, empty temporary folder as the working directory while it lives, for tests, the
// fuzz target and anything else that runs the program's logic on files of its own.
#pragma once

#include <filesystem>
#include <string>

namespace giftkeeper {

class ScratchFolder {
  public:
    // Made inside `base`, named giftkeeper-XXXXXX.
    explicit ScratchFolder(
        const std::filesystem::path& base = std::filesystem::temp_directory_path());
    // Goes back to the working directory before and removes the folder with all in it.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when the folder could not be made or entered.
    bool IsReady() const { return ready_; }
    const std::string& Path() const { return path_; }

  private:
    std::string previous_;
    std::string path_;
    bool ready_ = false;
};

}  // namespace giftkeeper
