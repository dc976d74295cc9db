/*
 * Writes integers as UTF-16 text, widening the ASCII digits one by one; the caption form builds on
 * the plain one.
 */
#include "window/number_text.h"

#include <string>

namespace giftkeeper {

Text PlainNumberText(std::int64_t number) {
    const std::string digits = std::to_string(number);
    return Text(digits.begin(), digits.end());
}

Text CaptionNumberText(std::int64_t number) {
    return number < 0 ? PlainNumberText(number) : u" " + PlainNumberText(number);
}

}  // namespace giftkeeper
