// SPDX-License-Identifier: GPL-3.0-or-later
// The list's name is followed one entry at a time, each opened with O_PATH and O_NOFOLLOW and
// checked through its descriptor, each symlink read with readlinkat: so nothing depends on
// /proc, and what is checked is what was opened.
#include "list/list_place.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "list/file_calls.h"
#include "list/file_error.h"
#include "list/file_names.h"

namespace giftkeeper {
namespace {

// As many symlinks as the kernel follows in one path.
constexpr int MostLinks = 40;

// Only a regular file holds records: a folder, a device or a pipe is refused.
void RequireRegularFile(const struct stat& status, const std::string& name) {
    if (S_ISDIR(status.st_mode)) {
        throw FileError(name, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(name, "not a regular file");
    }
}

// The files of /proc, /sys and their kind are the kernel's settings and state, not stored data,
// however regular they look.
void RequireStoredFile(int file, const std::string& name) {
    struct statfs system;
    if (fstatfs(file, &system) != 0) {
        throw FileError(name, errno);
    }
    constexpr decltype(system.f_type) pseudo[] = {
        PROC_SUPER_MAGIC,   SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
        SECURITYFS_MAGIC,   CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
        EFIVARFS_MAGIC,     PSTOREFS_MAGIC,     SELINUX_MAGIC,       SMACK_MAGIC,
        DEVPTS_SUPER_MAGIC, BINFMTFS_MAGIC};
    if (std::find(std::begin(pseudo), std::end(pseudo), system.f_type) != std::end(pseudo)) {
        throw FileError(name, "not a regular file");
    }
}

// A folder where others may put names and the sticky bit keeps each name its owner's, such
// as /tmp: a file there that is not the user's own may have been put there for the user.
bool IsSharedSticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
}

std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string PathOf(const std::vector<std::string>& parts, bool absolute) {
    std::string path = absolute ? "" : ".";
    for (const std::string& part : parts) {
        path += "/" + part;
    }
    return path.empty() ? "/" : path;
}

}  // namespace

ListPlace PlaceOfName(int working, const std::string& workingName, const std::string& name) {
    // The folder being looked in, and its path for messages: always the real one, since every
    // symlink on the way is followed here and not by the kernel.
    Descriptor folder = Duplicate(working, workingName);
    const bool workingAbsolute = workingName.starts_with("/");
    std::vector<std::string> folderParts;
    if (workingAbsolute) {
        for (std::string& part : PartsOf(workingName.substr(1))) {
            if (!part.empty()) {
                folderParts.push_back(std::move(part));
            }
        }
    }
    bool absolute = workingAbsolute;
    std::deque<std::string> pending{name};
    std::vector<uid_t> linkOwners;
    bool sharedSticky = false;
    for (;;) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == "." || part == "..") {
            if (pending.empty()) {
                // A link that leads to a folder.
                throw FileError(name, EISDIR);
            }
            if (part == "..") {
                folder = OpenIn(folder.Get(), "..", O_PATH | O_DIRECTORY, name);
                if (!folderParts.empty()) {
                    folderParts.pop_back();
                }
            }
            continue;
        }
        Descriptor entry = OpenIn(folder.Get(), part, O_PATH | O_NOFOLLOW, name);
        const struct stat status = StatusOf(entry.Get(), name);
        const bool isFolder = S_ISDIR(status.st_mode) && !pending.empty();
        // The folders that hold the links and the file; a folder only passed through is not
        // where a name can be planted for the list.
        sharedSticky = sharedSticky || (!isFolder && IsSharedSticky(StatusOf(folder.Get(), name)));
        if (S_ISLNK(status.st_mode)) {
            if (linkOwners.size() == MostLinks) {
                throw FileError(name, ELOOP);
            }
            linkOwners.push_back(status.st_uid);
            const std::string target = LinkTarget(entry.Get(), name);
            if (target.starts_with("/")) {
                folder = OpenIn(AT_FDCWD, "/", O_PATH | O_DIRECTORY, name);
                folderParts.clear();
                absolute = true;
            }
            std::deque<std::string> parts = PartsOf(target);
            pending.insert(pending.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!pending.empty()) {
            if (!S_ISDIR(status.st_mode)) {
                throw FileError(name, ENOTDIR);
            }
            folder = std::move(entry);
            folderParts.push_back(part);
            continue;
        }
        RequireRegularFile(status, name);
        for (const uid_t owner : linkOwners) {
            // A link in a folder that others may write to may have been planted by one of them,
            // to have the program write into a file of the user's; the user's own links, root's
            // and those of the file's owner are the ones trusted.
            if (owner != geteuid() && owner != 0 && owner != status.st_uid) {
                throw FileError(name, "is a symlink made by another user, so it is not followed");
            }
        }
        if (sharedSticky && status.st_uid != geteuid()) {
            throw FileError(name, "belongs to another user, in a folder that others may write to");
        }
        RequireStoredFile(entry.Get(), name);

        ListPlace place;
        place.name = name;
        place.linked = !linkOwners.empty();
        place.folderName = place.linked ? PathOf(folderParts, absolute) : workingName;
        place.folder = place.linked ? OpenFolder(folder.Get(), ".", place.folderName)
                                    : Duplicate(working, workingName);
        place.realName = part;
        place.device = status.st_dev;
        place.inode = status.st_ino;
        return place;
    }
}

ListPlace FindList() {
    const Descriptor working = OpenWorkingDirectory();
    const std::string workingName = WorkingDirectoryName();
    std::optional<FileError> refused;
    for (const std::string& name :
         NamesMatching(working.Get(), workingName, ListName, CreatedListName)) {
        try {
            return PlaceOfName(working.Get(), workingName, name);
        } catch (const FileError& error) {
            // A stray entry beside the list, such as a folder or a dangling link spelled like
            // it, is left alone; when no spelling is a list, the first says why.
            if (!refused) {
                refused = error;
            }
        }
    }
    if (refused) {
        throw *refused;
    }
    ListPlace place;
    place.folderName = workingName;
    place.folder = Duplicate(working.Get(), workingName);
    return place;
}

}  // namespace giftkeeper
