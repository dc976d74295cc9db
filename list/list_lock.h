// One program per list. A second Giftkeeper in the same folder would, after the first one's
// Delete, go on writing into a file that no longer has a name, and lose its edits; so the
// program holds an exclusive lock on the working directory for the whole run. The lock covers
// the list across the reopening that a Delete makes, and creates no file of its own. The
// kernel drops it when the process ends, however it ends, so a crash never blocks a start.
#pragma once

namespace giftkeeper {

class ListLock {
  public:
    ListLock() = default;
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    ~ListLock();

    // Takes the lock; false when another program holds it. Any other failure throws FileError.
    bool TryTake();

  private:
    int descriptor_ = -1;
};

}  // namespace giftkeeper
