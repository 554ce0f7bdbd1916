// The settings reader: a file it cannot read is moved aside byte for byte and the store
// starts empty; a file it reads keeps every value through a write and a read back.
#include "engine/store/SettingsStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = Fuzz::Scratch("settings");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    const auto file = dir / "settings.json";
    const std::string bytes(Fuzz::Text(data, size));
    Fuzz::WriteFile(file, bytes);
    std::string written;
    {
        // One store at a time: a second one on the folder would find it taken.
        Engine::SettingsStore store(file);
        if (store.LoadProblem()) {
            if (Fuzz::ReadFile(dir / "settings.json.unreadable") != bytes) {
                Fuzz::Broken("an unreadable file was not kept aside byte for byte",
                             *store.LoadProblem());
            }
            if (store.HasKey("LevelId") || std::filesystem::exists(file)) {
                Fuzz::Broken("a store with an unreadable file did not start empty",
                             *store.LoadProblem());
            }
            return 0;
        }
        // Accepted: one change makes the store write everything it read. Read back,
        // changed and changed back, it writes the very same bytes: every value came back.
        store.SetInt("FuzzMarker", 1);
        if (!store.FlushIfDirty()) {
            Fuzz::Broken("an accepted file could not be written back", bytes);
        }
        written = Fuzz::ReadFile(file);
    }
    for (int marker : {2, 1}) {
        Engine::SettingsStore again(file);
        if (again.LoadProblem()) {
            Fuzz::Broken("what the store wrote it cannot read", *again.LoadProblem());
        }
        again.SetInt("FuzzMarker", marker);
        if (!again.FlushIfDirty()) {
            Fuzz::Broken("a file the store wrote could not be written again", written);
        }
    }
    if (Fuzz::ReadFile(file) != written) {
        Fuzz::Broken("the values did not come back the same",
                     written + "\n" + Fuzz::ReadFile(file));
    }
    return 0;
}
