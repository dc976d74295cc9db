#include "list/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "list/file_error.h"

namespace giftkeeper {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<std::string> NamesMatching(std::string_view name, std::string_view preferred) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("."), closedir);
    if (!directory) {
        throw FileError(WorkingDirectoryName(), errno);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
        if (EqualIgnoringCase(entry->d_name, name)) {
            names.emplace_back(entry->d_name);
        }
    }
    if (errno != 0) {
        throw FileError(WorkingDirectoryName(), errno);
    }
    const auto rank = [&](const std::string& candidate) {
        return candidate == name ? 0 : candidate == preferred ? 1 : 2;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    return names;
}

int OpenWorkingDirectory() {
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        throw FileError(WorkingDirectoryName(), errno);
    }
    return directory;
}

std::string WorkingDirectoryName() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

}  // namespace giftkeeper
