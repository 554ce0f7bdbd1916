/*
 * Turns analytics outboxes, files of one JSON object per line, into short strings that tests can
 * compare, and builds a temporary project to produce them. The constructor writes the project and
 * scene files, starts a runtime on them and loads scene 0; the outboxes are then found under that
 * runtime's data folder.
 */
#include "tests/game/analytics/AnalyticsFixture.h"

#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>

namespace AnalyticsTests {

std::vector<std::string> Rows(const std::filesystem::path& outbox) {
    std::vector<std::string> rows;
    std::ifstream in(outbox);
    std::string line;
    // A missing outbox reads as no rows, while a line that is not valid JSON, or lacks a key,
    // throws.
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        std::string row = j.at("kind").get<std::string>() + " " + j.at("name").get<std::string>();
        // A null value adds nothing, and 12.0 is written as "12", because .6g drops trailing
        // zeros.
        if (!j.at("value").is_null()) {
            row += fmt::format(" {:.6g}", j.at("value").get<double>());
        }
        for (const auto& s : j.at("progression")) {
            row += ' ';
            row += s.get<std::string>();
        }
        rows.push_back(row);
    }
    return rows;
}

std::filesystem::path AppEventsOutbox(const std::filesystem::path& dataDir) {
    return dataDir / "analytics" / "app-events.jsonl";
}

std::filesystem::path GameAnalyticsOutbox(const std::filesystem::path& dataDir) {
    return dataDir / "analytics" / "game-analytics.jsonl";
}

std::string AnalyticsScene::DefaultObjects() {
    return R"({"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Analytics", "components": [
    {"type": "Analitics"}, {"type": "Orvel.Analitics.GAEvents"},
    {"type": "Orvel.Analitics.FBManager"}]})";
}

AnalyticsScene::AnalyticsScene(const std::string& analyticsSection, const std::string& objects) {
    dir_.Write("project.json",
               R"({"scenes": ["scenes/Test.json"])" +
                   (analyticsSection.empty() ? "" : ", \"analytics\": " + analyticsSection) + "}");
    dir_.Write("scenes/Test.json", R"({"objects": [)" + objects + "]}");
    // The runtime starts from this folder, so both files have to be written first.
    rt = std::make_unique<TestSupport::TestRuntime>(dir_.Path());
    loaded = (*rt)->LoadSceneNow(0);
}

int AnalyticsScene::LogCount(const std::string& message) const {
    int n = 0;
    for (const auto& e : rt->log->entries) {
        n += e.message == message ? 1 : 0;
    }
    return n;
}

} // namespace AnalyticsTests
