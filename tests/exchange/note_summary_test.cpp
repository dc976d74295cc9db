// SPDX-License-Identifier: GPL-3.0-or-later
// The import's report as a person reads it: in line order, the notes that recur summed up in a
// line each, the notes on single values named up to a point and then counted, so that a file of
// 5,000 cards gives a report of a screenful.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/note_summary.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;

ImportNote Value(std::int64_t line, std::string text) {
    return ImportNote{.Line = line, .Kind = "", .Text = std::move(text)};
}

ImportNote OfKind(std::int64_t line, std::string kind, std::string text) {
    return ImportNote{.Line = line, .Kind = std::move(kind), .Text = std::move(text)};
}

TEST(NoteSummaryTest, NotesComeInLineOrderAndAKindSeenOnlyAFewTimesIsNamedEachTime) {
    NoteSummary report;
    // A card's own note (its first line) comes after the notes on its values.
    report.Add(Value(3, "card 1, Name stored as \"? Smith\""));
    report.Add(OfKind(1, "properties left out", "card 1, 1 property left out: ORG"));
    report.Add(OfKind(9, "left out: empty", "card 2 is empty, left out"));
    report.Add(Value(8, "card 2, E-Mail stored as \"a\""));
    EXPECT_THAT(report.Lines("in.vcf"), ElementsAre("in.vcf:1: card 1, 1 property left out: ORG",
                                                    "in.vcf:3: card 1, Name stored as \"? Smith\"",
                                                    "in.vcf:8: card 2, E-Mail stored as \"a\"",
                                                    "in.vcf:9: card 2 is empty, left out"));
    EXPECT_EQ(report.Count(), 4);
}

TEST(NoteSummaryTest, FiveThousandCardsGiveOneLineAKindAndTwentyValuesThenACount) {
    NoteSummary report;
    for (std::int64_t card = 0; card < 5000; ++card) {
        const std::int64_t line = 1 + card * 8;
        report.Add(Value(line + 2, "card " + std::to_string(card + 1) + ", Name stored as \"?\""));
        report.Add(OfKind(line, "N left out", "card " + std::to_string(card + 1) + ", N left out"));
        if (card % 2 == 1) {
            report.Add(OfKind(line, "already on the list", "already on the list"));
        }
    }
    const std::vector<std::string> lines = report.Lines("in.vcf");
    ASSERT_EQ(lines.size(), 2u + NoteSummary::NamedValues + 1u);
    EXPECT_EQ(lines[0], "in.vcf:1: N left out: 5,000 times, first on lines 1, 9, 17");
    EXPECT_EQ(lines[1], "in.vcf:3: card 1, Name stored as \"?\"");
    EXPECT_EQ(lines[2], "in.vcf:9: already on the list: 2,500 times, first on lines 9, 25, 41");
    EXPECT_EQ(lines[NoteSummary::NamedValues + 1], "in.vcf:155: card 20, Name stored as \"?\"");
    EXPECT_EQ(lines.back(),
              "in.vcf: 4,980 more values stored other than given, on lines 163 to "
              "39,995");
    EXPECT_EQ(report.Count(), 12500);
}

TEST(NoteSummaryTest, GroupsThousands) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}};
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(Grouped(number), text);
    }
}

}  // namespace
}  // namespace giftkeeper
