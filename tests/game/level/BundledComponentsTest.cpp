#include "engine/scene/TypeRegistry.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

void CollectTypes(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("type"); it != j.end() && it->is_string()) {
            out.insert(it->get<std::string>());
        }
        for (const auto& item : j) {
            CollectTypes(item, out);
        }
    } else if (j.is_array()) {
        for (const auto& item : j) {
            CollectTypes(item, out);
        }
    }
}

// Every component type the program registers is used by some bundled scene or prefab, so
// each one is loaded and played by the bundled game (the test's own types aside).
TEST(BundledComponents, EveryRegisteredTypeIsUsedBySomeSceneOrPrefab) {
    std::set<std::string> used;
    for (const char* folder : {"scenes", "prefabs"}) {
        for (const auto& file :
             std::filesystem::directory_iterator(TestSupport::BundledContent() / folder)) {
            CollectTypes(nlohmann::json::parse(std::ifstream(file.path())), used);
        }
    }
    std::string unused;
    for (const Engine::TypeInfo* type : Engine::TypeRegistry::All()) {
        const bool testsOwn =
            type->name.rfind("Test.", 0) == 0 || type->name.rfind("Tests.", 0) == 0;
        if (!testsOwn && used.count(type->name) == 0) {
            unused += " " + type->name;
        }
    }
    EXPECT_EQ(unused, "") << "registered but used by no bundled scene or prefab";
}

} // namespace
