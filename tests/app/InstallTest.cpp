#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

using TestSupport::ProgramResult;
using TestSupport::RunProgram;

std::filesystem::path SourceManualPage() {
    return TestSupport::BundledContent().parent_path() / "packaging" / "runner.6";
}

// What an installed program must do from wherever it sits: say its version, find its own
// content (not the source tree's) and play a level headless.
void ExpectPlays(const std::filesystem::path& prefix) {
    const auto runner = prefix / "bin" / "runner";
    const ProgramResult version = RunProgram(runner, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_EQ(version.output, std::string("runner ") + RUNNER_VERSION + "\n");

    const ProgramResult help = RunProgram(runner, {"play", "--help"});
    EXPECT_NE(help.output.find("DIR=" + (prefix / "share" / "runner" / "content").string()),
              std::string::npos)
        << help.output;

    TestSupport::TempDir data;
    const auto log = data.Path() / "log.txt";
    const ProgramResult play =
        RunProgram(runner, {"play", "--headless", "--frames", "1500", "--data-dir",
                            data.Path().string(), "--log-file", log.string()});
    EXPECT_EQ(play.exitCode, 0) << play.output;
    const std::string text = TestSupport::ReadFile(log);
    EXPECT_NE(text.find("info\tLevel start 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("info\tLevel completed\n"), std::string::npos) << text;
    // Its first start took the install's check of the content instead of loading every scene.
    EXPECT_NE(text.find("the build list is not loaded again (" +
                        (prefix / "share/runner/content.check").string() + ")"),
              std::string::npos)
        << text;
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "content-check"));
}

void ExpectInstalledFiles(const std::filesystem::path& prefix) {
    for (const char* file :
         {"bin/runner", "share/runner/content/project.json", "share/runner/content.check",
          "share/man/man6/runner.6.gz", "share/doc/runner/copyright",
          "share/bash-completion/completions/runner", "share/applications/runner.desktop",
          "share/icons/hicolor/scalable/apps/runner.svg"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
    }
    // Compressed, as Debian's policy asks, and the page of the sources.
    const ProgramResult page = TestSupport::RunShell(
        "gzip -dc " + TestSupport::ShellQuote((prefix / "share/man/man6/runner.6.gz").string()));
    EXPECT_EQ(page.exitCode, 0) << page.output;
    EXPECT_EQ(page.output, TestSupport::ReadFile(SourceManualPage()));
}

// `cmake --install` into a folder whose name has a space, then the tree moved elsewhere.
TEST(Install, TheInstalledTreePlaysWhereverItIsMoved) {
    TestSupport::TempDir dir;
    const auto prefix = dir.Path() / "install root" / "usr";
    const ProgramResult install =
        RunProgram(CMAKE_COMMAND, {"--install", RUNNER_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;
    ExpectInstalledFiles(prefix);
    ExpectPlays(prefix);

    const auto moved = dir.Path() / "moved tree";
    std::filesystem::rename(dir.Path() / "install root", moved);
    ExpectPlays(moved / "usr");

    // Content edited after the install is checked in full at the next start; the install's
    // record stays as it was.
    const auto content = moved / "usr/share/runner/content";
    const auto record = moved / "usr/share/runner/content.check";
    const std::string recorded = TestSupport::ReadFile(record);
    const auto scene = content / "scenes/Level1.json";
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << "{\"objects\": 3}";
    TestSupport::TempDir data;
    const ProgramResult edited =
        RunProgram(moved / "usr/bin/runner",
                   {"play", "--headless", "--frames", "5", "--data-dir", data.Path().string()});
    EXPECT_EQ(edited.exitCode, 1) << edited.output;
    EXPECT_NE(edited.output.find("scenes/Level1.json:1:2: field '/objects'"), std::string::npos)
        << edited.output;
    EXPECT_EQ(TestSupport::ReadFile(record), recorded);
}

// The Debian package: named by its version, depending on the Debian runtime libraries,
// and playing once unpacked into a temporary root.
TEST(Install, TheDebianPackageInstallsAndPlays) {
    if (TestSupport::RunShell("command -v dpkg-deb && command -v dpkg-shlibdeps").exitCode != 0) {
        GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps is not installed";
    }
    TestSupport::TempDir dir;
    const auto out = dir.Path() / "package output";
    const ProgramResult pack = RunProgram(
        CPACK_COMMAND, {"-G", "DEB", "--config",
                        std::string(RUNNER_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const auto deb = out / (std::string("runner_") + RUNNER_VERSION + "_amd64.deb");
    ASSERT_TRUE(std::filesystem::exists(deb)) << pack.output;

    const ProgramResult depends = RunProgram("dpkg-deb", {"--field", deb.string(), "Depends"});
    ASSERT_EQ(depends.exitCode, 0) << depends.output;
    for (const char* library : {"libc6", "libsdl2-2.0-0", "libbullet", "libstdc++6"}) {
        EXPECT_NE(depends.output.find(library), std::string::npos) << depends.output;
    }

    const auto root = dir.Path() / "root dir";
    const ProgramResult unpack = RunProgram("dpkg-deb", {"-x", deb.string(), root.string()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    ExpectInstalledFiles(root / "usr");
    ExpectPlays(root / "usr");
}

// A program copied away from any content says where it looked, and plays with --content
// or with the content where an installed tree has it; it never falls back on the source
// tree it was built from.
TEST(Install, TheProgramLooksForContentOnlyBesideItself) {
    TestSupport::TempDir dir;
    const auto bin = dir.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto runner = bin / "runner";
    std::filesystem::copy_file(RUNNER_BINARY, runner);
    const std::vector<std::string> play{"play", "--headless", "--frames",
                                        "5",    "--data-dir", (dir.Path() / "data").string()};
    for (const std::vector<std::string>& command :
         {play, std::vector<std::string>{"check", "--level", "1"},
          std::vector<std::string>{"components"}}) {
        SCOPED_TRACE(command[0]);
        const ProgramResult lost = RunProgram(runner, command);
        EXPECT_EQ(lost.exitCode, 1) << lost.output;
        EXPECT_EQ(lost.output, "runner: no content found (no project.json in '" +
                                   (dir.Path() / "share" / "runner" / "content").string() +
                                   "' or '" + (bin / "content").string() +
                                   "'); give the content folder with --content DIR\n");
    }

    std::vector<std::string> given = play;
    given.insert(given.end(), {"--content", TestSupport::BundledContent().string()});
    const ProgramResult withContent = RunProgram(runner, given);
    EXPECT_EQ(withContent.exitCode, 0) << withContent.output;

    std::filesystem::create_directories(dir.Path() / "share" / "runner");
    std::filesystem::create_directory_symlink(TestSupport::BundledContent(),
                                              dir.Path() / "share" / "runner" / "content");
    const ProgramResult installed = RunProgram(runner, play);
    EXPECT_EQ(installed.exitCode, 0) << installed.output;
}

// The manual page names every command and every option the program's help lists.
TEST(Install, TheManualPageNamesEveryCommandAndOption) {
    const std::string page = TestSupport::ReadFile(SourceManualPage());
    ASSERT_FALSE(page.empty());
    for (const char* command : {"play", "check", "components", "verify"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(page.find(std::string(".B runner ") + command), std::string::npos);
        const ProgramResult help = TestSupport::RunRunner({command, "--help"});
        ASSERT_EQ(help.exitCode, 0) << help.output;
        const std::regex option(R"((^|[ ,])--([a-z][a-z-]*))");
        int seen = 0;
        for (auto it = std::sregex_iterator(help.output.begin(), help.output.end(), option);
             it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[2];
            if (name == "help") {
                continue;
            }
            // The page writes each dash of an option as \-.
            std::string written = "\\-\\-";
            for (char ch : name) {
                written += ch == '-' ? std::string("\\-") : std::string(1, ch);
            }
            EXPECT_NE(page.find(written), std::string::npos) << "--" << name;
            ++seen;
        }
        EXPECT_GT(seen, 0) << help.output;
    }
}

} // namespace
