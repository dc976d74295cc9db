// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdown/number_text.h"

#include <string>

namespace giftkeeper {

Text PlainNumberText(std::int64_t number) {
    const std::string digits = std::to_string(number);
    return Text(digits.begin(), digits.end());
}

Text CaptionNumberText(std::int64_t number) {
    // Appended rather than `u" " + ...`, which GCC 12 at -O3 mistakes for an overlapping copy.
    Text text;
    if (number >= 0) {
        text += u' ';
    }
    text += PlainNumberText(number);
    return text;
}

}  // namespace giftkeeper
