// SPDX-License-Identifier: GPL-3.0-or-later
// An open POSIX file descriptor and its one owner, which closes it once: the list, the working
// copy, the lock and every folder the list layer opens hold their descriptors in one.
#pragma once

#include <utility>

namespace giftkeeper {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    ~Descriptor() { Reset(); }

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }
    // Hands the descriptor over; this one no longer closes it.
    int Release() { return std::exchange(descriptor_, -1); }
    // Closes the descriptor held, if any (in file_calls, with the layer's other calls), and
    // holds `descriptor` instead.
    void Reset(int descriptor = -1);

  private:
    int descriptor_ = -1;
};

}  // namespace giftkeeper
