#pragma once

#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace AnalyticsTests {

// The rows of an outbox, one per line: "kind name[ value][ strings...]", in file order.
std::vector<std::string> Rows(const std::filesystem::path& outbox);
std::filesystem::path AppEventsOutbox(const std::filesystem::path& dataDir);
std::filesystem::path GameAnalyticsOutbox(const std::filesystem::path& dataDir);

// A content folder with a hub and the three analytics components on one object, and the
// project's "analytics" section as given (empty: none).
class AnalyticsScene {
    TestSupport::TempDir dir_;

public:
    explicit AnalyticsScene(const std::string& analyticsSection = "",
                            const std::string& objects = DefaultObjects());
    static std::string DefaultObjects();

    Engine::Runtime& Runtime() { return **rt; }
    int LogCount(const std::string& message) const;
    std::vector<std::string> AppEvents() const { return Rows(AppEventsOutbox(rt->DataDir())); }
    std::vector<std::string> GameEvents() const { return Rows(GameAnalyticsOutbox(rt->DataDir())); }

    std::unique_ptr<TestSupport::TestRuntime> rt;
    bool loaded = false;
};

} // namespace AnalyticsTests
