#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// What a run of a program gave: its exit status (-1 when it did not exit normally) and
// everything it wrote to standard output and standard error.
struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

// The word as the shell reads it back unchanged: in single quotes, so spaces and other
// special characters in paths stay part of it.
std::string ShellQuote(const std::string& word);

// Runs `program` with `args`, each passed as one word; `environment` is prepended as
// shell assignments (for example "DISPLAY=:1 HOME=/x", already quoted).
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::string& environment = "");

// The same with the `runner` program of this build.
ProgramResult RunRunner(const std::vector<std::string>& args, const std::string& environment = "");

// The prefix (for `environment`) that runs a program on a fresh virtual display of
// 1280 x 1024 of its own (tests/support/virtual-display.sh). The display's libraries keep
// memory until exit, which is theirs, so the leak check is off there.
std::string VirtualDisplay();
// False when Xvfb is not installed (scripts/install-deps.sh installs it).
bool HasVirtualDisplay();

// Runs a command line with the shell.
ProgramResult RunShell(const std::string& command);

} // namespace TestSupport
