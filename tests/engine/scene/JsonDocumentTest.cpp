#include "engine/scene/JsonDocument.h"

#include "engine/scene/ContentError.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

constexpr Engine::JsonKind kSmall{"test file", 4096, 4};

// What the common reader makes of a text: its value, or its error.
struct Outcome {
    std::optional<nlohmann::json> value;
    std::optional<Engine::ContentError> error;
};

Outcome ByParseJson(const std::string& text) {
    try {
        return {Engine::ParseJson(text, "t.json", kSmall), std::nullopt};
    } catch (const Engine::ContentException& e) {
        return {std::nullopt, e.Error()};
    }
}

Outcome ByDocument(const std::string& text) {
    try {
        const Engine::JsonDocument doc(text, "t.json", kSmall);
        return {doc.Root().ToJson(), std::nullopt};
    } catch (const Engine::ContentException& e) {
        return {std::nullopt, e.Error()};
    }
}

// Every text either reader takes, the other takes as the same value (integers of the same
// kind), and every text one refuses, the other refuses with the same error.
TEST(JsonDocument, AcceptsAndRefusesExactlyWhatTheCommonReaderDoes) {
    const std::string nested4 = "[[[[1]]]]";
    const std::string nested5 = "[[[[[1]]]]]";
    const std::string cases[] = {
        // accepted
        R"({"b": 1, "a": [true, false, null], "c": {"x": "y"}})",
        R"(  {"objects": [], "name": "Main"}  )", "[]", "{}", "\"text\"", "-0", "0",
        "18446744073709551615",             // the largest unsigned
        "18446744073709551616",             // one more: a double
        "-9223372036854775808",             // the most negative integer
        "-9223372036854775809",             // one less: a double
        "[1.5, -2.25e3, 1E2, 0.1, 1e-400]", // the last one rounds to zero
        R"(["\u00e9\ud83d\ude00\n\t\"\\\/", "é😀", "a\u0000b"])",
        "\xEF\xBB\xBF{\"a\": 1}", // a byte order mark
        R"({"z": 1, "Z": 2, "é": 3, "e": 4, "": 5})", nested4,
        // refused
        "", "   ", "{", "[1,]", R"({"a": 1,})", R"({"a" 1})", R"({a: 1})", "[01]", "[1.]", "[.5]",
        "[+1]", "[1e]", "[-]", "[tru]", "[nul]", "[1] [2]", "[1e400]", R"({"a": 1, "a": 2})",
        "\xEF\xBB\xBF{\"a\": 1, \"a\": 2}", // the mark does not let a duplicate through
        nested5, "\xEF\xBB\xBF" + nested5, std::string("[1, \0 2]", 8), "[\"\x01\"]",
        "[\"\xC0\xAF\"]",         // an overlong '/'
        "[\"\xED\xA0\x80\"]",     // a surrogate in UTF-8
        "[\"\xF4\x90\x80\x80\"]", // above U+10FFFF
        "[\"\xE2\x82\"]",         // cut short
        R"(["\ud83d"])",          // a high surrogate alone
        R"(["\ude00"])",          // a low surrogate alone
        R"(["\ud83d\u0041"])", R"(["\x"])", R"(["\u12G4"])", "[\"open", "{\"k\": 1}\n// comment",
        std::string(5000, ' ') + "1", // larger than the kind allows
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Outcome common = ByParseJson(text);
        const Outcome doc = ByDocument(text);
        ASSERT_EQ(common.value.has_value(), doc.value.has_value())
            << (common.error ? common.error->Describe() : doc.error->Describe());
        if (common.value) {
            EXPECT_EQ(*common.value, *doc.value);
            EXPECT_EQ(common.value->dump(), doc.value->dump());
            if (common.value->is_array() && !common.value->empty()) {
                EXPECT_EQ((*common.value)[0].type(), (*doc.value)[0].type());
            } else {
                EXPECT_EQ(common.value->type(), doc.value->type());
            }
        } else {
            EXPECT_EQ(common.error->Describe(), doc.error->Describe());
        }
    }
}

TEST(JsonDocument, MembersInKeyOrderAndFoundByKey) {
    const std::string text = R"({"b": [10, 20], "a": "x\ty", "c": {"d": true}})";
    const Engine::JsonDocument doc(text, "t.json", kSmall);
    const Engine::JsonValue root = doc.Root();
    ASSERT_TRUE(root.IsObject());
    ASSERT_EQ(root.Size(), 3u);
    EXPECT_EQ(root.Key(0), "a");
    EXPECT_EQ(root.Key(1), "b");
    EXPECT_EQ(root.Key(2), "c");
    EXPECT_EQ(root.Member(0).String(), "x\ty");
    Engine::JsonValue b;
    ASSERT_TRUE(root.Find("b", b));
    ASSERT_TRUE(b.IsArray());
    ASSERT_EQ(b.Size(), 2u);
    EXPECT_TRUE(b.Item(1).IsInteger());
    EXPECT_EQ(b.Item(1).Int64(), 20);
    Engine::JsonValue c;
    ASSERT_TRUE(root.Find("c", c));
    Engine::JsonValue d;
    ASSERT_TRUE(c.Find("d", d));
    EXPECT_TRUE(d.IsBool() && d.Bool());
    EXPECT_FALSE(root.Contains("d"));
    EXPECT_FALSE(b.Contains("a")); // not an object
}

} // namespace
