// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/storable_text.h"

#include <algorithm>

#include "list/code_page.h"

namespace giftkeeper {

QString StorableText(const QString& text, qsizetype* position, bool keepLineBreaks) {
    QString storable;
    storable.reserve(text.size());
    qsizetype moved = position ? *position : 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character.isHighSurrogate() && index + 1 < text.size() &&
            text[index + 1].isLowSurrogate()) {
            storable += QChar(UnstorableByte);
            if (position && index + 1 < *position) {
                --moved;  // two units before the place became one
            }
            ++index;
        } else if (EncodeCharacter(character.unicode()) ||
                   (keepLineBreaks && (character == QChar::LineSeparator ||
                                       character == QChar::ParagraphSeparator))) {
            storable += character;
        } else {
            storable += QChar(UnstorableByte);
        }
    }
    if (position) {
        *position = moved;
    }
    return storable;
}

StorableTextValidator::StorableTextValidator(int width, QObject* parent)
    : QValidator(parent), width_(width) {}

QValidator::State StorableTextValidator::validate(QString& text, int& position) const {
    qsizetype cursor = position;
    text = StorableText(text, &cursor);
    const qsizetype excess = text.size() - width_;
    if (excess > 0) {
        const qsizetype from = std::max<qsizetype>(cursor - excess, 0);
        text.remove(from, excess);
        cursor = std::min(from, text.size());
    }
    position = static_cast<int>(cursor);
    return Acceptable;
}

}  // namespace giftkeeper
