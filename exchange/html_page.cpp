// SPDX-License-Identifier: GPL-3.0-or-later
// The printable page: its head and style sheet, and one block per person.
#include "exchange/html_page.h"

#include <array>

#include "exchange/stored_value.h"

namespace giftkeeper {
namespace {

// Builds an HTML page by appending to the caller's string: Begin writes the head and the heading,
// Write a section per person, End the closing tags. The writer keeps no state between calls, so
// the caller must make them in that order. Field values reach the page through Shown, which strips
// leading spaces, converts to UTF-8 and escapes; the markup around them is fixed text.
constexpr std::string_view Title = "Glimmerday List";
// The heading of a person whose name is empty, so that their block still has one.
constexpr std::string_view Nameless = "(no name)";

// The page asks for nothing from outside and runs nothing: the policy forbids every fetch and
// every script, and allows only the style sheet written into it.
constexpr std::string_view Head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="generator" content="Giftkeeper">
<title>Glimmerday List</title>
<style>
body { font-family: sans-serif; margin: 2em; color: #000; background: #fff; }
/* A word longer than the line (a pasted link) breaks rather than run off the page. */
.person { overflow-wrap: anywhere; word-wrap: break-word; }
h1 { font-size: 1.6em; margin: 0 0 1em; }
.person { border: 1px solid #999; border-radius: 4px; padding: 0.6em 1em; margin: 0 0 1em;
          break-inside: avoid; page-break-inside: avoid; }
.person h2 { font-size: 1.2em; margin: 0 0 0.2em; }
.person h2.nameless { font-style: italic; font-weight: normal; color: #555; }
.who { margin: 0 0 0.6em; color: #333; }
.sizes { border-collapse: collapse; margin: 0 0 0.6em; }
.sizes th, .sizes td { border: 1px solid #999; padding: 0.15em 0.6em; text-align: left; }
.sizes th { font-weight: normal; font-size: 0.85em; color: #333; }
.reach { margin: 0 0 0.4em; }
.reach dt { float: left; clear: left; width: 7em; color: #333; }
.reach dd { margin: 0 0 0 7em; }
.comments { margin: 0.4em 0 0; white-space: pre-wrap; }
@media print {
  body { margin: 0; }
  .person { border-color: #000; }
}
</style>
</head>
<body>
)";

// The value as HTML text: the markup characters as references, and the control characters,
// which HTML cannot carry, as U+FFFD; line breaks stay, for the comments.
std::string Escaped(const std::string& text) {
    std::string escaped;
    // A lower bound only: a reference is longer than the character it replaces, and the string
    // then grows by itself.
    escaped.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for less
        // than 0x20 below, so every non-ASCII letter would be replaced.
        const auto byte = static_cast<unsigned char>(text[index]);
        switch (byte) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) {
                    escaped += "\xEF\xBF\xBD";
                } else if (byte == 0xC2 && index + 1 < text.size() &&
                           static_cast<unsigned char>(text[index + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[index + 1]) <= 0x9F) {
                    escaped += "\xEF\xBF\xBD";  // a C1 control, U+0080..U+009F
                    // Steps over the second byte of the pair, which would otherwise be copied
                    // alone as a stray continuation byte. C2 85 thus becomes one U+FFFD, while C2
                    // A9 fails the range test and both its bytes are copied.
                    ++index;
                } else {
                    escaped += text[index];
                }
        }
    }
    return escaped;
}

// What the window shows of a field: without the spaces around it.
std::string Shown(const PersonRecord& person, Field field) {
    // Only the view is narrowed, not the person. The loop takes off leading spaces; the end of the
    // text stays as ExportedContent gives it. A value of spaces alone comes out empty, which Write
    // takes as nothing to show.
    std::u16string_view text = ExportedContent(person, field);
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    std::string utf8;
    AppendUtf8(text, utf8);
    // Escaping comes after the conversion because Escaped looks for UTF-8 byte patterns. What
    // Shown returns is ready for the page and must not be escaped again, or "&amp;" would turn
    // into "&amp;amp;".
    return Escaped(utf8);
}

// The order of the columns. Write walks this array once for the headings and once for the cells,
// which keeps the two rows in step.
constexpr std::array<Field, 7> Sizes = {Field::Shirt, Field::PantsWaist, Field::PantsLength,
                                        Field::Shoes, Field::Hat,        Field::Ring,
                                        Field::Coat};
constexpr std::array<Field, 3> Reach = {Field::HomePhone, Field::WorkPhone, Field::EMail};

}  // namespace

void HtmlPageWriter::Begin(std::string& out) {
    out += Head;
    out += "<h1>";
    // The title element inside Head spells the same words out by itself, so a change to Title
    // alone alters only this heading.
    out += Title;
    out += "</h1>\n";
}

void HtmlPageWriter::Write(const PersonRecord& person, std::string& out) {
    const std::string name = Shown(person, Field::Name);
    // Nameless is made a std::string because a string literal and a string_view cannot be joined
    // with +. The closing tag is shared by both branches.
    out += name.empty()
               ? "<section class=\"person\">\n<h2 class=\"nameless\">" + std::string(Nameless)
               : "<section class=\"person\">\n<h2>" + name;
    out += "</h2>\n";
    const std::string relation = Shown(person, Field::Relation);
    const std::string age = Shown(person, Field::Age);
    // Relation "Aunt" and age "40" give "Aunt, age 40"; the age alone gives "Age 40", the relation
    // alone "Aunt", and with neither there is no paragraph.
    if (!relation.empty() || !age.empty()) {
        out += "<p class=\"who\">";
        out += relation;
        if (!age.empty()) {
            out += relation.empty() ? "Age " : ", age ";
            out += age;
        }
        out += "</p>\n";
    }
    // Unlike the other blocks, the table is written even when all sizes are empty, so each
    // person's block has the same columns.
    out += "<table class=\"sizes\">\n<tr>";
    for (Field field : Sizes) {
        out += "<th>" + ColumnName(field) + "</th>";
    }
    out += "</tr>\n<tr>";
    for (Field field : Sizes) {
        out += "<td>" + Shown(person, field) + "</td>";
    }
    out += "</tr>\n</table>\n";
    // The rows are gathered first, so that the surrounding list is written only if at least one of
    // them has a value.
    std::string reach;
    for (Field field : Reach) {
        const std::string value = Shown(person, field);
        if (!value.empty()) {
            reach += "<dt>" + ColumnName(field) + "</dt><dd>" + value + "</dd>\n";
        }
    }
    if (!reach.empty()) {
        out += "<dl class=\"reach\">\n" + reach + "</dl>\n";
    }
    std::string comments = Shown(person, Field::Comments);
    if (!comments.empty()) {
        std::string lines;
        for (std::size_t index = 0; index < comments.size(); ++index) {
            // The style sheet shows comments with pre-wrap, so a line feed is what breaks a line.
            // The return of a CR LF pair is dropped and a lone return becomes a line feed:
            // "a\r\nb\rc" gives "a\nb\nc", without doubled breaks.
            if (comments[index] == '\r' && index + 1 < comments.size() &&
                comments[index + 1] == '\n') {
                continue;
            }
            lines += comments[index] == '\r' ? '\n' : comments[index];
        }
        out += "<p class=\"comments\">" + lines + "</p>\n";
    }
    out += "</section>\n";
}

void HtmlPageWriter::End(std::string& out) {
    out += "</body>\n</html>\n";
}

}  // namespace giftkeeper
