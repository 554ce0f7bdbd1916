/*
 * Decides where player data lives and offers a throwaway folder for runs that must not touch it.
 * PlayerDataFolder only works out a path, from the environment or the user database, and creates
 * nothing; TemporaryDataFolder makes its folder in the constructor and deletes it in the
 * destructor.
 */
#include "app/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Runner {

namespace {

std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

std::optional<std::filesystem::path> PlayerDataFolder() {
    if (auto xdg = AbsoluteFromEnvironment("XDG_DATA_HOME")) {
        return *xdg / "runner";
    }
    std::optional<std::filesystem::path> home = AbsoluteFromEnvironment("HOME");
    if (!home) {
        // A service started without HOME still has a home in the user database.
        if (const passwd* user = getpwuid(getuid());
            user != nullptr && user->pw_dir != nullptr &&
            std::filesystem::path(user->pw_dir).is_absolute()) {
            home = std::filesystem::path(user->pw_dir);
        }
    }
    if (!home) {
        return std::nullopt;
    }
    return *home / ".local" / "share" / "runner";
}

TemporaryDataFolder::TemporaryDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "runner-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in place, so it gets a writable copy ending
    // in a zero byte; `pattern` stays whole for the error.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot make a temporary data folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    }
    path_ = buffer.data();
}

TemporaryDataFolder::~TemporaryDataFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

} // namespace Runner
