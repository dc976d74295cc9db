// SPDX-License-Identifier: GPL-3.0-or-later
// Standard streams held, so that no file of the program takes their numbers.
#include "list/standard_streams.h"

#include <fcntl.h>

#include "list/file_calls.h"

namespace giftkeeper {

void HoldClosedStandardStreams() {
    for (int stream = 0; stream <= 2; ++stream) {
        if (IsOpenDescriptor(stream)) {
            continue;
        }
        // The lowest free number is the closed stream's; if another thread took it first,
        // the one it did take is given back.
        Descriptor held = OpenIn(AT_FDCWD, "/dev/null", O_RDONLY | O_NOCTTY, "/dev/null");
        if (held.Get() <= 2) {
            held.Release();
        }
    }
}

}  // namespace giftkeeper
