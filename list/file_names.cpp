// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/file_names.h"

#include <fcntl.h>

#include <algorithm>

#include "list/file_calls.h"
#include "list/file_error.h"

namespace giftkeeper {
namespace {

// Of `name` and `preferred`, in that order, those that are in the folder.
std::vector<std::string> NamesPresent(int folder, const std::string& folderName,
                                      std::string_view name, std::string_view preferred) {
    std::vector<std::string> names;
    for (const std::string_view candidate : {name, preferred}) {
        const std::string spelled(candidate);
        bool present = false;
        try {
            present = !candidate.empty() && StatusAt(folder, spelled, folderName).has_value();
        } catch (const FileError&) {
            // A name that cannot be looked at is not found either.
        }
        if (present) {
            names.push_back(spelled);
        }
    }
    return names;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string> NamesMatching(int folder, const std::string& folderName,
                                       std::string_view name, std::string_view preferred) {
    if (IsLookupOnly(folder)) {
        // A folder that may be entered but not read: only the names asked for can be found.
        return NamesPresent(folder, folderName, name, preferred);
    }
    std::vector<std::string> names;
    for (std::string& entry : FolderEntries(folder, folderName)) {
        if (EqualIgnoringCase(entry, name)) {
            names.push_back(std::move(entry));
        }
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

std::string WorkingDirectoryName() {
    return WorkingDirectoryPath().value_or(".");
}

}  // namespace giftkeeper
