// SPDX-License-Identifier: GPL-3.0-or-later
// The Delete's rewrite of the list: the working copy "PHONE.TMP", written beside the list with
// the list's owner, group, mode, ACL and user attributes and its holes, and then put in the
// list's place by one rename (ListFile::RemoveRecord, whose contract is in list_file.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "list/descriptor.h"
#include "list/list_file.h"

namespace giftkeeper {

// Gives the file open as `to` the access ACL (system.posix_acl_access) and the user.*
// attributes of the file open as `from`, and no access ACL when `from` has none, whatever the
// folder's default ACL gave it. Anything that cannot be copied throws FileError, naming
// `fromName` when it cannot be read and `toName` when it cannot be set, rather than leave
// anyone with more or less access than before. Through the attribute calls alone, so that no
// ACL library is needed: an access ACL is an attribute, copied as it is stored.
void CopyAccess(int from, const std::string& fromName, int to, const std::string& toName);

// Whether the group of the file open as `file` (whose status is `status`) may do nothing with
// it: no group bits, and no access ACL that could name anyone. A file whose group cannot be
// kept loses no one anything by taking another.
bool GrantsGroupNothing(int file, const std::string& name, const struct stat& status);

// The working copy being written; unless it is released to become the list, it is closed and
// removed again so that a failed removal leaves no half-written copy behind.
class WorkingCopy {
  public:
    // Created afresh in the list's folder, never through a symlink, for its owner alone, then
    // given the group, the owner where the system allows it, the ACL and only then the mode of
    // the list it replaces, so that a removal neither widens the list's access, even for a
    // moment, nor takes it from anyone who had it. A group the user no longer has is given up
    // only where it had no access. `name` is the copy's name for messages. It is locked from the
    // start, as the list it will become.
    WorkingCopy(int folder, std::string name, const ListFile& list, const struct stat& status);
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy();

    // Copies records first..last of `list` into the copy from record `target` on. The part of
    // them that lies past the end of the list is written as spaces, as it reads. Of a sparse
    // list only the data is copied: its holes stay holes, which read as the same NUL bytes.
    void CopyRecords(const ListFile& list, std::int64_t listLength, std::int32_t first,
                     std::int32_t last, std::int32_t target);

    // Flushes the copy to the disk.
    void Sync();

    // Whether `name` in the folder is this copy.
    bool IsNamed(const std::string& name) const;

    // Once the copy has taken the list's name it is the list, and is kept: its descriptor,
    // still locked, is the list's from here on.
    Descriptor BecomeList();
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }

  private:
    void TakeOwnership(const ListFile& list, const struct stat& status, const struct stat& copy);
    // Gives the bytes copied: `size`, or fewer if the list turned out shorter.
    std::int64_t CopyBytes(const ListFile& list, std::int64_t from, std::int64_t to,
                           std::int64_t size);
    std::int64_t CopyThroughMemory(const ListFile& list, std::int64_t from, std::int64_t to,
                                   std::int64_t size);
    // A copy whose last part is a hole is given its length without writing the hole.
    void ReachLength(std::int64_t length);
    void WriteSpaces(std::int64_t offset, std::int64_t size);
    // Removes the copy, if the name still holds it: a copy that someone else put in its place
    // is theirs.
    void Discard();

    int folder_;
    std::string name_;
    Descriptor descriptor_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool complete_ = false;
};

}  // namespace giftkeeper
