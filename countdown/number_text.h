// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as text, in two forms: plain, as the countdown shows them, and as the window caption
// shows them.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace giftkeeper {

// Digits, with a leading minus sign when negative: "12", "-1".
Text PlainNumberText(std::int64_t number);

// As the caption shows numbers: a space in place of the sign when not negative: " 12", "-1".
Text CaptionNumberText(std::int64_t number);

}  // namespace giftkeeper
