/*
 * Turns a program and its arguments into a shell command line, runs it through a pipe and collects
 * its output and exit code; RunRunner and RunProgram both end in RunShell.
 */
#include "tests/support/Program.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace TestSupport {

std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, \' added and a
            // new one opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ProgramResult RunShell(const std::string& command) {
    ProgramResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    size_t n = 0;
    // Read to the end before pclose, which would otherwise take the reader away from a program
    // still writing.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

std::string VirtualDisplay() {
    // A display of the run's own, whose number the server picks (tests start at the same
    // moment and must not race for one).
    return "ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(RUNNER_VIRTUAL_DISPLAY);
}

bool HasVirtualDisplay() {
    return RunShell("command -v Xvfb").exitCode == 0;
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::string& environment) {
    // Left unquoted, since the shell has to read it as assignments or a wrapping command.
    std::string command = environment.empty() ? "" : environment + " ";
    command += ShellQuote(program.string());
    for (const std::string& arg : args) {
        command += ' ';
        command += ShellQuote(arg);
    }
    return RunShell(command);
}

ProgramResult RunRunner(const std::vector<std::string>& args, const std::string& environment) {
    return RunProgram(RUNNER_BINARY, args, environment);
}

} // namespace TestSupport
