// SPDX-License-Identifier: GPL-3.0-or-later
// The program's text type, at the bottom of every layer: the list's records, the countdown's
// numbers and the window's fields all hold it.
#pragma once

#include <string>

namespace giftkeeper {

// Text as the program handles it: UTF-16 code units, the window toolkit's own, so every
// character a record can hold is one unit and a field's width is a length.
using Text = std::u16string;

}  // namespace giftkeeper
