/*
 * Checks that readable UTF-8 passes through unchanged while control characters, line separators,
 * direction overrides and broken bytes come out as visible escapes, both for a lone string and for
 * a whole formatted log entry.
 */
#include "engine/core/PrintableText.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableTextTest, ControlCharactersAndBrokenBytesAreEscaped) {
    const struct {
        // A std::string can hold a zero byte, so the "cut" case passes its length of 8 and is not
        // shortened to "cut".
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text, Zoë, 日本語 🏃", "plain text, Zoë, 日本語 🏃"},
        {"two\nlines\tand\rreturn", "two\\nlines\\tand\\rreturn"},
        {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
        {std::string("cut\0here", 8), "cut\\x00here"},
        {"del\x7f", "del\\x7f"},
        {"line\u2028paragraph\u2029", "line\\u2028paragraph\\u2029"},
        {"\u202eevil", "\\u202eevil"},  // right-to-left override
        {"c1\xc2\x85", "c1\\u0085"},    // next line, a C1 control
        {"\xff\xc3(", "\\xFF\\xC3("},   // not UTF-8
        {"\\x1b stays", "\\x1b stays"}, // already escaped text is left alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::PrintableText(c.in), c.out);
    }
}

TEST(PrintableTextTest, LogLinesCannotBeSplitOrReachTheTerminalRaw) {
    const Engine::LogEntry entry{Engine::LogLevel::Error, "bad\nname \x1b]0;title\x07", "Obj\tect"};
    // The two raw tabs are the separators between the three fields; a tab inside a field is
    // escaped, so splitting at tabs stays unambiguous.
    EXPECT_EQ(Engine::FormatLogLine(entry), "error\tbad\\nname \\x1b]0;title\\x07\tObj\\tect");
}

} // namespace
