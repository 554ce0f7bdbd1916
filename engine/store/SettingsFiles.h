#pragma once

#include <filesystem>
#include <string>

// The settings store's files beside the settings file: its lock and its temporary files.
namespace Engine::SettingsFiles {

// What errno says, in words.
std::string Reason(int err);
// Temporary files are "<name>.tmp.<pid>.<n>": never one a planted link or another program
// already uses (they are created exclusively), and all found by their prefix when left over.
std::string TempPrefix(const std::filesystem::path& file);
std::filesystem::path TempPath(const std::filesystem::path& file, unsigned long sequence);
// "<name>.lock", held with flock while the store lives.
std::filesystem::path LockPath(const std::filesystem::path& file);

} // namespace Engine::SettingsFiles
