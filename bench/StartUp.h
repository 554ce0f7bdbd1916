#pragma once

// A start as the program makes it, for the start-up benchmarks natively and under Node.
#include "engine/host/BuildListCheck.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace Bench {

// The project, its check against `records`, the runtime, the bootstrap, then frames until
// the first level has had its first. Nothing when it does not get there.
inline std::unique_ptr<Engine::Runtime> StartUp(const std::filesystem::path& content,
                                                const std::filesystem::path& data,
                                                const Engine::CheckRecords& records) {
    constexpr int kMaxFramesToTheLevel = 10;
    Engine::Project project = Engine::Project::Load(content);
    if (!Engine::ValidateBuildList(project, records).empty()) {
        return nullptr;
    }
    Engine::RuntimeConfig config;
    config.dataDir = data;
    auto runtime = std::make_unique<Engine::Runtime>(config, std::move(project));
    if (!runtime->LoadSceneNow(0)) {
        return nullptr;
    }
    for (int i = 0; i < kMaxFramesToTheLevel && runtime->ActiveSceneIndex() == 0; ++i) {
        runtime->RunFrame();
    }
    return runtime->ActiveSceneIndex() == 0 ? nullptr : std::move(runtime);
}

} // namespace Bench
