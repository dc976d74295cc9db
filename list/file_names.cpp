// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "list/file_calls.h"
#include "list/file_error.h"

namespace giftkeeper {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Of `name` and `preferred`, in that order, those that are in the folder.
std::vector<std::string> NamesPresent(int folder, std::string_view name,
                                      std::string_view preferred) {
    std::vector<std::string> names;
    for (const std::string_view candidate : {name, preferred}) {
        struct stat status;
        const std::string spelled(candidate);
        if (!candidate.empty() &&
            fstatat(folder, spelled.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            names.push_back(spelled);
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> NamesMatching(int folder, const std::string& folderName,
                                       std::string_view name, std::string_view preferred) {
    const int flags = fcntl(folder, F_GETFL);
    if (flags >= 0 && (flags & O_PATH)) {
        // A folder that may be entered but not read: only the names asked for can be found.
        return NamesPresent(folder, name, preferred);
    }
    // A duplicate shares the folder's reading position, so the listing starts from the top.
    Descriptor duplicate = Duplicate(folder, folderName);
    std::unique_ptr<DIR, int (*)(DIR*)> directory(fdopendir(duplicate.Get()), closedir);
    if (!directory) {
        throw FileError(folderName, errno);
    }
    // The listing closes it from here on.
    duplicate.Release();
    rewinddir(directory.get());
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
        if (EqualIgnoringCase(entry->d_name, name)) {
            names.emplace_back(entry->d_name);
        }
    }
    if (errno != 0) {
        throw FileError(folderName, errno);
    }
    const auto rank = [&](const std::string& candidate) {
        return candidate == name ? 0 : candidate == preferred ? 1 : 2;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    return names;
}

Descriptor OpenWorkingDirectory() {
    return OpenFolder(AT_FDCWD, ".", WorkingDirectoryName());
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::string WorkingDirectoryName() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

}  // namespace giftkeeper
