#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace Fuzz {

// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property of the reader broke: say which, and stop so the fuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// A folder of the target's own, in memory where the system has one, removed at exit.
std::filesystem::path Scratch(const char* name);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

} // namespace Fuzz
