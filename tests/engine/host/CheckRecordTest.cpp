/*
 * Pins the text form of a check record in both directions. One sample record is formatted,
 * compared with the exact expected text and parsed back; the same good text is then damaged in one
 * way per case, and the parser must refuse the result outright instead of returning part of a
 * record.
 */
#include "engine/host/CheckRecord.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using Kind = Engine::NotedRead::Kind;

// Three scenes are counted but only 0 and 2 have an entry, so the round trip also covers a scene
// the record does not vouch for.
Engine::CheckRecord Sample() {
    Engine::CheckRecord record;
    record.program = "0123abcd";
    record.project = 0xfedcba9876543210ULL;
    record.scenes = 3;
    // The digest 1 shows the padding to 16 digits and the all-ones digest the full width. A
    // missing file keeps digest 0, since its line carries no digest to read back.
    record.inputs[0] = {{"scenes/A.json", Kind::Read, 1},
                        {"prefabs/a prefab with spaces.json", Kind::Read, 0xffffffffffffffffULL},
                        {"sprites/gone.png", Kind::Missing, 0}};
    // An empty list is still an entry and is written as "scene 2 0", while scene 1, with no entry,
    // gets no line.
    record.inputs[2] = {}; // passed, having read nothing
    return record;
}

TEST(CheckRecord, ReadsBackWhatItWrote) {
    const Engine::CheckRecord record = Sample();
    const std::string text = Engine::FormatCheckRecord(record);
    // A scene line holds the scene's index and then the number of input lines that follow it, so
    // "scene 0 3" covers the two reads and the missing file.
    EXPECT_EQ(text, "runner content check 2\n"
                    "program 0123abcd\n"
                    "project fedcba9876543210\n"
                    "scenes 3\n"
                    "scene 0 3\n"
                    "read 0000000000000001 scenes/A.json\n"
                    "read ffffffffffffffff prefabs/a prefab with spaces.json\n"
                    "missing sprites/gone.png\n"
                    "scene 2 0\n");
    EXPECT_EQ(Engine::ParseCheckRecord(text), record);
}

// Anything but a whole record of this version is no record.
TEST(CheckRecord, AnythingButAWholeRecordIsNone) {
    const std::string good = Engine::FormatCheckRecord(Sample());
    // Edits the first match only. The text looked for must occur in the good record: otherwise
    // find gives npos and replace throws, so a change to the sample or the format must be carried
    // into the cases.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Counts and order are checked as well as spelling: with 3 scenes, index 3 is out of range,
    // and scene 1 may not follow scene 2. The NUL case passes its length, 8 + 1 + 5 = 14, because
    // a string built from the bare literal would end at the NUL.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"the version before",
         "runner content check\nprogram 0123abcd\ncontent 0123456789abcdef\n"},
        {"a later version", replaced("check 2", "check 3")},
        {"cut within a line", good.substr(0, good.size() - 3)},
        {"cut before an input", good.substr(0, good.find("missing"))},
        {"more after it", good + "content 0\n"},
        {"an empty line after it", good + "\n"},
        {"no program", replaced("program 0123abcd", "program ")},
        {"a program with a space", replaced("0123abcd", "0123 abcd")},
        {"a digest too short", replaced("fedcba9876543210", "fedcba987654321")},
        {"a digest in capitals", replaced("fedcba9876543210", "FEDCBA9876543210")},
        {"a digest that is not hex", replaced("0000000000000001", "000000000000000g")},
        {"a count with a sign", replaced("scenes 3", "scenes +3")},
        {"a count with a leading zero", replaced("scenes 3", "scenes 03")},
        {"a count beyond any build list", replaced("scenes 3", "scenes 1001")},
        {"a count too large to read", replaced("scenes 3", "scenes 99999999999999999999")},
        {"a scene beyond the build list", replaced("scene 2 0", "scene 3 0")},
        {"scenes out of order", good + "scene 1 0\n"},
        {"a scene twice", good + "scene 2 0\n"},
        {"fewer inputs than counted", replaced("scene 0 3", "scene 0 4")},
        {"more inputs than counted", replaced("scene 0 3", "scene 0 2")},
        {"an input of no kind", replaced("missing ", "gone ")},
        {"an input with no path", replaced(" scenes/A.json", "")},
        {"an absolute path", replaced("scenes/A.json", "/etc/A.json")},
        {"a path out of the folder", replaced("scenes/A.json", "../A.json")},
        {"a path not in its plain form", replaced("scenes/A.json", "scenes/./A.json")},
        {"a path with an empty part", replaced("scenes/A.json", "scenes//A.json")},
        {"a path of a folder", replaced("scenes/A.json", "scenes/")},
        {"a path with a control character", replaced("scenes/A.json", "scenes/A\r.json")},
        {"a carriage return at a line's end", replaced("scenes 3\n", "scenes 3\r\n")},
        {"a NUL", replaced("scenes/A.json", std::string("scenes/A\0.json", 14))},
        {"above the size of any record", good + std::string(Engine::CheckRecord::kMaxBytes, ' ')},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one was
    // accepted.
    for (const auto& k : cases) {
        EXPECT_FALSE(Engine::ParseCheckRecord(k.text)) << k.name;
    }
}

} // namespace
