// SPDX-License-Identifier: GPL-3.0-or-later
// The standard input, output and error a program may be started without (`2>&-`, or by a
// careless launcher). The next file opened would take the closed number, and whatever the
// program or the toolkit then writes to that stream would land in it: in the list itself.
#pragma once

namespace giftkeeper {

// Gives each of descriptors 0, 1 and 2 that is closed /dev/null, opened for reading only: no
// file of the program takes their numbers, a read gives the end at once, and a write fails as
// a write to a closed stream does, so that a lost answer is still reported as a failure.
void HoldClosedStandardStreams();

}  // namespace giftkeeper
