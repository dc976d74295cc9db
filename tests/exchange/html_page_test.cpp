// SPDX-License-Identifier: GPL-3.0-or-later
// The printable page read back by a real HTML parser, libxml2's: what a browser builds of it
// must hold each value as text, a hostile one too, and nothing that runs or fetches.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/exchange.h"

namespace giftkeeper {
namespace {

// Exports people as an HTML page, parses it into a libxml2 tree and checks elements, attributes
// and text there instead of comparing strings of markup. Parse hands back a Document, which owns
// the whole tree and frees it through this deleter; the node pointers that Elements and Named
// collect are views into it and must not outlive it. Elements flattens a subtree and Named picks
// from that flat list by tag name, so a test searches the page first and then one person's section
// with another call of Elements.
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

Document Parse(const std::string& page) {
    // The parser repairs broken markup as it goes, so a value that escaped its place shows up as
    // extra elements in the tree rather than as a failed parse. The flags silence its messages and
    // keep it off the network; "list.html" only serves as the document's base name.
    return Document(htmlReadMemory(page.data(), static_cast<int>(page.size()), "list.html", "UTF-8",
                                   HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
}

std::string Name(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

std::string TextOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    // libxml2 returns a buffer that the caller owns, or null, so the text is copied into the
    // string before the buffer is freed. Entities are already resolved in it: an escaped ampersand
    // in the page comes back as a plain one.
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    // A missing attribute gives the same empty string as an empty one.
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Every element under `node`, in document order.
void Elements(const xmlNode* node, std::vector<const xmlNode*>& elements) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            // The element goes in before its own descendants, which is what gives document order.
            // `node` itself is not in the list, and text nodes are passed over.
            elements.push_back(child);
            Elements(child, elements);
        }
    }
}

std::vector<const xmlNode*> Named(const std::vector<const xmlNode*>& elements,
                                  const std::string& name) {
    std::vector<const xmlNode*> named;
    for (const xmlNode* element : elements) {
        // The match is exact; the HTML parser turns tag names into lower case, so lower-case names
        // are enough.
        if (Name(element) == name) {
            named.push_back(element);
        }
    }
    return named;
}

TEST(HtmlPageTest, EveryValueIsTextAndNothingRunsOrIsFetched) {
    const std::string hostile = "<script>alert(1)</script></h2><img src=x onerror=alert(2)>&amp;";
    PersonRecord person;
    // The first 40 characters are `<script>alert(1)</script></h2><img src=x`: a script, an end tag
    // that would close the heading early, and the start of an image.
    person.LeftSet(Field::Name, Text(hostile.begin(), hostile.end()).substr(0, 40));
    person.LeftSet(Field::Relation, u"Aunt \"Bea\" & co");
    person.LeftSet(Field::Age, u"70");
    person.LeftSet(Field::Shoes, u"<b>8");
    person.LeftSet(Field::EMail, u"bea@example.org'");
    person.LeftSet(Field::Comments, u"First line\r\n<style>x</style>\u20AC");
    PersonRecord second;
    second.LeftSet(Field::Name, u"Zo\u00EB");
    const std::string page =
        ExportPeople(ExportFormat::Html, std::vector{person, PersonRecord(), second});

    const Document document = Parse(page);
    ASSERT_TRUE(document);
    std::vector<const xmlNode*> elements;
    // An xmlDoc begins with the same members as an xmlNode, its children among them, so the walk
    // can start at the document.
    Elements(reinterpret_cast<const xmlNode*>(document.get()), elements);
    for (const xmlNode* element : elements) {
        // The "b" is here because the shoe size is `<b>8`: unescaped, it would become an element
        // of that name.
        for (const char* forbidden : {"script", "img", "iframe", "object", "embed", "link", "b"}) {
            EXPECT_NE(Name(element), forbidden);
        }
        for (const xmlAttr* attribute = element->properties; attribute;
             attribute = attribute->next) {
            const std::string name = reinterpret_cast<const char*>(attribute->name);
            // Names that begin with "on" are the event handlers, such as onerror.
            EXPECT_FALSE(name == "src" || name == "href" || name.starts_with("on")) << name;
        }
    }
    // The comment holds `<style>x</style>`, so a value taken for markup would make this two.
    ASSERT_EQ(Named(elements, "style").size(), 1u) << "only the page's own style sheet";
    const std::string style = TextOf(Named(elements, "style")[0]);
    EXPECT_NE(style.find("break-inside: avoid"), std::string::npos);
    EXPECT_NE(style.find("@media print"), std::string::npos);

    ASSERT_EQ(Named(elements, "title").size(), 1u);
    EXPECT_EQ(TextOf(Named(elements, "title")[0]), "Glimmerday List");
    bool policy = false;
    for (const xmlNode* meta : Named(elements, "meta")) {
        // One meta element that carries the policy is enough; its value may go on after
        // `default-src 'none'`, hence the comparison of the beginning alone.
        policy = policy || (Attribute(meta, "http-equiv") == "Content-Security-Policy" &&
                            Attribute(meta, "content").starts_with("default-src 'none'"));
    }
    EXPECT_TRUE(policy) << "a policy that forbids scripts and fetches";

    std::vector<const xmlNode*> people;
    for (const xmlNode* section : Named(elements, "section")) {
        if (Attribute(section, "class") == "person") {
            people.push_back(section);
        }
    }
    ASSERT_EQ(people.size(), 2u) << "the empty person is left out";
    std::vector<const xmlNode*> first;
    Elements(people[0], first);
    ASSERT_EQ(Named(first, "h2").size(), 1u);
    // The heading's text is the whole cut name, tags included, which shows that the `</h2>` inside
    // it did not end the heading.
    EXPECT_EQ(TextOf(Named(first, "h2")[0]), hostile.substr(0, 40));
    const std::string block = TextOf(people[0]);
    // Relation and age are joined into one phrase. The CR LF of the comment is expected back as a
    // single LF, and U+20AC as the UTF-8 bytes E2 82 AC.
    for (const std::string text : {"Aunt \"Bea\" & co, age 70", "<b>8", "bea@example.org'",
                                   "First line\n<style>x</style>\xE2\x82\xAC"}) {
        EXPECT_NE(block.find(text), std::string::npos) << text;
    }
    // Shoes is the only size set, so the unset ones must have their cells too.
    EXPECT_EQ(Named(first, "td").size(), 7u) << "the seven sizes";
    std::vector<const xmlNode*> next;
    Elements(people[1], next);
    EXPECT_EQ(TextOf(Named(next, "h2")[0]), "Zo\xC3\xAB");
}

// The sections of the people on a page, and the elements of each.
std::vector<std::vector<const xmlNode*>> PeopleOn(const Document& document) {
    std::vector<const xmlNode*> elements;
    Elements(reinterpret_cast<const xmlNode*>(document.get()), elements);
    std::vector<std::vector<const xmlNode*>> people;
    for (const xmlNode* section : Named(elements, "section")) {
        if (Attribute(section, "class") == "person") {
            // The empty list is added first and then filled in place through back().
            people.emplace_back();
            Elements(section, people.back());
        }
    }
    return people;
}

TEST(HtmlPageTest, AnUnbrokenCommentWrapsAndANamelessPersonIsShownAsSuch) {
    // 300 characters without a space, so a browser finds no ordinary place to break the line.
    const std::string link = "https://example.org/" + std::string(280, 'x');
    PersonRecord person;
    person.LeftSet(Field::Name, u"Ann");
    person.LeftSet(Field::Comments, Text(link.begin(), link.end()));
    person.LeftSet(Field::EMail, Text(40, u'y'));
    PersonRecord nameless;
    // A phone number alone keeps this record from being blank, so it gets a section although it
    // has no name.
    nameless.LeftSet(Field::HomePhone, u"555-0199");
    const std::string page = ExportPeople(ExportFormat::Html, std::vector{person, nameless});
    const Document document = Parse(page);
    ASSERT_TRUE(document);

    // The style sheet breaks long words in every person's block, in old and new browsers alike.
    std::vector<const xmlNode*> elements;
    Elements(reinterpret_cast<const xmlNode*>(document.get()), elements);
    const std::string style = TextOf(Named(elements, "style").at(0));
    // The leading line break ties the match to a rule that starts its own line, not to a longer
    // selector that ends in `.person`.
    const std::size_t rule = style.find("\n.person {");
    ASSERT_NE(rule, std::string::npos) << style;
    // From the selector up to, but without, the closing brace, so that a declaration in another
    // rule cannot satisfy the checks below.
    const std::string block = style.substr(rule, style.find('}', rule) - rule);
    EXPECT_NE(block.find("overflow-wrap: anywhere;"), std::string::npos) << block;
    EXPECT_NE(block.find("word-wrap: break-word;"), std::string::npos) << block;

    const auto people = PeopleOn(document);
    ASSERT_EQ(people.size(), 2u);
    bool whole = false;
    for (const xmlNode* paragraph : Named(people[0], "p")) {
        whole = whole || (Attribute(paragraph, "class") == "comments" && TextOf(paragraph) == link);
    }
    EXPECT_TRUE(whole) << "the comment is on the page whole, for the browser to wrap";

    const std::vector<const xmlNode*> headings = Named(people[1], "h2");
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_EQ(TextOf(headings[0]), "(no name)");
    EXPECT_EQ(Attribute(headings[0], "class"), "nameless");
    // The empty string here stands for no class attribute or an empty one.
    EXPECT_EQ(Attribute(Named(people[0], "h2").at(0), "class"), "") << "a named person is plain";
}

}  // namespace
}  // namespace giftkeeper
