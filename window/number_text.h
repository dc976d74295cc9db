// Numbers as text, in the two forms the window shows.
#pragma once

#include <cstdint>

#include "list/person_record.h"

namespace giftkeeper {

// Digits, with a leading minus sign when negative: "12", "-1".
Text PlainNumberText(std::int64_t number);

// As the caption shows numbers: a space in place of the sign when not negative: " 12", "-1".
Text CaptionNumberText(std::int64_t number);

}  // namespace giftkeeper
