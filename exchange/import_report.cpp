// SPDX-License-Identifier: GPL-3.0-or-later
// Summing up an import's notes.
#include "exchange/import_report.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace giftkeeper {
namespace {

// Keeps the `room` notes of the lowest lines in `kept`, sorted; gives the note that fell out.
template <typename Entry, typename Less>
std::optional<Entry> KeepLowest(std::vector<Entry>& kept, std::size_t room, Entry entry,
                                Less less) {
    kept.insert(std::upper_bound(kept.begin(), kept.end(), entry, less), std::move(entry));
    if (kept.size() <= room) {
        return std::nullopt;
    }
    Entry dropped = std::move(kept.back());
    kept.pop_back();
    return dropped;
}

}  // namespace

std::string Grouped(std::int64_t number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // becomes 1234,567 at 4 and 1,234,567 at 1. The index is signed so that it can pass below zero
    // and end the loop; stopping at 0 keeps "123" from getting a leading comma.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return number < 0 ? "-" + digits : digits;
}

void ImportReport::Add(ImportNote note) {
    ++count_;
    if (note.Kind.empty()) {
        // Arrival numbers are unique, so two entries never tie and notes on the same line stay in
        // the order they came.
        const auto less = [](const auto& a, const auto& b) {
            return std::pair(a.second.Line, a.first) < std::pair(b.second.Line, b.first);
        };
        const auto dropped =
            KeepLowest(values_, NamedValues, std::pair(arrived_++, std::move(note)), less);
        if (dropped) {
            const std::int64_t line = dropped->second.Line;
            // The range means nothing until a note has been dropped, so the first one sets both
            // ends and later ones only widen it. The dropped note may be an older one pushed out
            // by a lower line.
            firstMore_ = moreValues_ == 0 ? line : std::min(firstMore_, line);
            lastMore_ = moreValues_ == 0 ? line : std::max(lastMore_, line);
            ++moreValues_;
        }
        return;
    }
    // The first note of a kind creates its entry with a count of 0. The name is read here, before
    // the note is moved away below.
    Kind& kind = kinds_[note.Kind];
    ++kind.Count;
    KeepLowest(kind.First, FewPlaces, std::move(note),
               [](const ImportNote& a, const ImportNote& b) { return a.Line < b.Line; });
}

std::vector<std::string> ImportReport::Lines(std::string_view source) const {
    const std::string at(source);
    std::vector<std::pair<std::int64_t, std::string>> lines;
    const auto place = [&at](std::int64_t line) { return at + ":" + std::to_string(line) + ": "; };
    for (const auto& [arrival, note] : values_) {
        lines.emplace_back(note.Line, place(note.Line) + note.Text);
    }
    for (const auto& [name, kind] : kinds_) {
        // Up to this count every note of the kind is still held in First, so each can be shown
        // with its own text. Beyond it some are gone and only a summary can speak for all.
        if (kind.Count <= static_cast<std::int64_t>(FewPlaces)) {
            for (const ImportNote& note : kind.First) {
                lines.emplace_back(note.Line, place(note.Line) + note.Text);
            }
            continue;
        }
        // First cannot be empty here, as the count is above FewPlaces.
        std::string text = place(kind.First.front().Line) + name + ": " + Grouped(kind.Count) +
                           " times, first on lines ";
        for (std::size_t index = 0; index < kind.First.size(); ++index) {
            text += (index == 0 ? "" : ", ") + Grouped(kind.First[index].Line);
        }
        lines.emplace_back(kind.First.front().Line, std::move(text));
    }
    // Stable, so on equal lines the value notes come before the kinds, and the kinds stay in the
    // order of their names.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> report;
    report.reserve(lines.size() + 1);
    for (auto& [line, text] : lines) {
        report.push_back(std::move(text));
    }
    // Added after the sort because it covers a range of lines and belongs at the end.
    if (moreValues_ > 0) {
        report.push_back(at + ": " + Grouped(moreValues_) +
                         (moreValues_ == 1 ? " more value" : " more values") +
                         " stored other than given, on lines " + Grouped(firstMore_) + " to " +
                         Grouped(lastMore_));
    }
    return report;
}

}  // namespace giftkeeper
