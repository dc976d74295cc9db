// SPDX-License-Identifier: GPL-3.0-or-later
// Summing up an import's notes.
#include "exchange/note_summary.h"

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
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::string grouped = number < 0 ? "-" : "";
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 at index 1 with six left and at index 4 with three. The test of the
        // index keeps a leading comma off "123".
        if (index > 0 && (digits.size() - index) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[index];
    }
    return grouped;
}

void NoteSummary::Add(ImportNote note) {
    // Counts every note, whether it is later named, summed up or only counted.
    ++count_;
    // An empty kind marks a note on a single value; other notes are grouped by their kind.
    if (note.Kind.empty()) {
        const auto less = [](const auto& a, const auto& b) {
            return std::pair(a.second.Line, a.first) < std::pair(b.second.Line, b.first);
        };
        // Notes may come out of line order. A late one on a low line still gets named and pushes
        // out the highest one kept, with arrival settling ties on the same line.
        const auto dropped =
            KeepLowest(values_, NamedValues, std::pair(arrived_++, std::move(note)), less);
        if (dropped) {
            const std::int64_t line = dropped->second.Line;
            firstMore_ = moreValues_ == 0 ? line : std::min(firstMore_, line);
            lastMore_ = moreValues_ == 0 ? line : std::max(lastMore_, line);
            ++moreValues_;
        }
        return;
    }
    Kind& kind = kinds_[note.Kind];
    ++kind.Count;
    // The dropped note is ignored: Count has already taken it in, and a summary needs only the
    // lowest lines.
    KeepLowest(kind.First, FewPlaces, std::move(note),
               [](const ImportNote& a, const ImportNote& b) { return a.Line < b.Line; });
}

std::vector<ImportNote> NoteSummary::Summed() const {
    std::vector<ImportNote> summed;
    for (const auto& [arrival, note] : values_) {
        summed.push_back(note);
    }
    for (const auto& [name, kind] : kinds_) {
        // Three notes of a kind are shown as they came, since First still holds them all; a fourth
        // turns them into one summary.
        if (kind.Count <= static_cast<std::int64_t>(FewPlaces)) {
            summed.insert(summed.end(), kind.First.begin(), kind.First.end());
            continue;
        }
        std::string text = name + ": " + Grouped(kind.Count) + " times, first on lines ";
        for (std::size_t index = 0; index < kind.First.size(); ++index) {
            text += (index == 0 ? "" : ", ") + Grouped(kind.First[index].Line);
        }
        // The summary takes the lowest line of its kind, which gives it its place in the sort
        // below.
        summed.push_back({.Line = kind.First.front().Line, .Kind = name, .Text = std::move(text)});
    }
    std::stable_sort(summed.begin(), summed.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.Line < b.Line; });
    if (moreValues_ > 0) {
        // Pushed after the sort, since its line of 0 would otherwise put it first. With 25 value
        // notes, 20 are named and this one reads "5 more values".
        summed.push_back({.Line = 0,
                          .Kind = "",
                          .Text = Grouped(moreValues_) +
                                  (moreValues_ == 1 ? " more value" : " more values") +
                                  " stored other than given, on lines " + Grouped(firstMore_) +
                                  " to " + Grouped(lastMore_)});
    }
    return summed;
}

std::vector<std::string> NoteLines(std::string_view source, const std::vector<ImportNote>& notes) {
    std::vector<std::string> lines;
    lines.reserve(notes.size());
    for (const ImportNote& note : notes) {
        // A line of 0 means that the note belongs to no one line, so only the source stands before
        // the text.
        lines.push_back(std::string(source) +
                        (note.Line > 0 ? ":" + std::to_string(note.Line) + ": " : ": ") +
                        note.Text);
    }
    return lines;
}

std::vector<std::string> NoteSummary::Lines(std::string_view source) const {
    return NoteLines(source, Summed());
}

}  // namespace giftkeeper
