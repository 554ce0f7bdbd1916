#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The guide's section, marker lines included, or "" when a marker is missing.
std::string Section(const std::string& doc, const std::string& begin, const std::string& end) {
    const size_t from = doc.find(begin + "\n");
    const size_t to = doc.find("\n" + end + "\n", from);
    if (from == std::string::npos || to == std::string::npos) {
        return {};
    }
    return doc.substr(from, to + end.size() + 2 - from);
}

// The designer's guide lists exactly what the program registers: a component or field added
// without regenerating the section fails here.
TEST(ComponentReference, TheGuideListsWhatTheRegistryHas) {
    const auto run = TestSupport::RunRunner({"components", "--markdown"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 2u);
    const std::string doc =
        TestSupport::ReadFile(TestSupport::BundledContent().parent_path() / "docs/levels.md");
    const std::string section = Section(doc, lines.front(), lines.back());
    ASSERT_FALSE(section.empty()) << "docs/levels.md has lost the marker lines\n"
                                  << lines.front() << "\n"
                                  << lines.back();
    if (section != run.output) {
        // The first line that differs says what is missing; the whole section would bury it.
        const std::vector<std::string> written = Lines(section);
        size_t i = 0;
        while (i < written.size() && i < lines.size() && written[i] == lines[i]) {
            ++i;
        }
        ADD_FAILURE() << "docs/levels.md's component reference differs from the registry at "
                         "line "
                      << i + 1 << " of the section:\n  the guide has:    "
                      << (i < written.size() ? written[i] : "(end)")
                      << "\n  the registry has: " << (i < lines.size() ? lines[i] : "(end)")
                      << "\nRegenerate it from the repository root with\n  RUNNER="
                      << TestSupport::ShellQuote(RUNNER_BINARY)
                      << " scripts/update-component-reference.sh";
    }
}

// Every type says what it is for: a registration without its one line leaves a heading with
// nothing under it.
TEST(ComponentReference, EveryComponentSaysWhatItIsFor) {
    const auto run = TestSupport::RunRunner({"components", "--markdown"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output);
    int headings = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("### ")) {
            ++headings;
            ASSERT_LT(i + 2, lines.size());
            const std::string& purpose = lines[i + 2];
            EXPECT_TRUE(!purpose.empty() && !purpose.starts_with("|") &&
                        !purpose.starts_with("No fields"))
                << lines[i] << " has no description in its ENGINE_REGISTER_COMPONENT";
        }
    }
    EXPECT_GT(headings, 50);
}

// A field's row gives how it is written, what a new component saves and the limits a file
// must keep to; an operation gives the argument it takes.
TEST(ComponentReference, RowsShowKindDefaultAndLimits) {
    const auto run = TestSupport::RunRunner({"components"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output);
    // The line below the type's own line that starts with `start`.
    auto lineOf = [&](const std::string& type, const std::string& start) -> std::string {
        bool inType = false;
        for (const std::string& line : lines) {
            if (!line.starts_with(" ")) {
                inType = line.starts_with(type + ": ");
            } else if (inType && line.starts_with("  " + start)) {
                return line;
            }
        }
        return "(no line '" + start + "' under " + type + ")";
    };
    const struct {
        const char* type;
        const char* start;
        const char* expected;
    } cases[] = {
        {"TriggerRelay", "_tag:", "  _tag: text = \"Player\""},
        {"TriggerRelay", "_onEnter:",
         "  _onEnter: list of binding {target, operation, argument} = [] (at most 64 items)"},
        {"Director.Zoom", "_startFrom:", "  _startFrom: integer = 4"},
        {"Director.Zoom", "_zoomStep:", "  _zoomStep: number = 1"},
        {"Obstacles.GarbagePack", "_burstRadius:", "  _burstRadius: number = 5 (0 to 1000)"},
        {"Director.Zoom", "operations:", "  operations: OnCountChanged (with an integer)"},
        {"Renderer", "_mesh:", "  _mesh: one of cube, sphere, capsule, plane, cylinder = \"cube\""},
        {"Running.MoveForward", "_follower:", "  _follower: object path (PathFollower) = null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineOf(c.type, c.start), c.expected) << c.type;
    }
}

} // namespace
