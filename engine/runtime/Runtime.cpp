#include "engine/runtime/Runtime.h"

#include "engine/core/TimeState.h"
#include "engine/runtime/RuntimeRecords.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace Engine {

Runtime* Runtime::current_ = nullptr;

namespace {
std::vector<SystemFactory>& SystemFactories() {
    static std::vector<SystemFactory> factories;
    return factories;
}
std::vector<void (*)()>& StaticResets() {
    static std::vector<void (*)()> resets;
    return resets;
}
std::vector<void (*)()>& CacheClears() {
    static std::vector<void (*)()> clears;
    return clears;
}

// Frames longer than this are cut, so a stall does not set off a burst of physics steps.
constexpr double kMaxFrameTime = 1.0 / 3.0;
} // namespace

bool RegisterSystemFactory(SystemFactory factory) {
    SystemFactories().push_back(factory);
    return true;
}

bool RegisterStaticReset(void (*reset)()) {
    StaticResets().push_back(reset);
    return true;
}

bool RegisterCacheClear(void (*clear)()) {
    CacheClears().push_back(clear);
    return true;
}

void ClearRuntimeCaches() {
    for (auto clear : CacheClears()) {
        clear();
    }
}

// The project is loaded before the runtime becomes the current one, so a project that
// fails to load leaves no runtime behind.
Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)) {
    Start(config_.contentDir.empty() ? Project() : Project::Load(config_.contentDir));
}

Runtime::Runtime(RuntimeConfig config, Project project) : config_(std::move(config)) {
    config_.contentDir = project.ContentDir();
    Start(std::move(project));
}

void Runtime::Start(Project project) {
    assert(current_ == nullptr && "one runtime at a time");
    current_ = this;
    SetCurrent(this);
    detail::Clock() = detail::TimeState{};
    for (auto reset : StaticResets()) {
        reset();
    }
    project_ = std::make_unique<Project>(std::move(project));
    if (auto screen = project_->Screen(); screen && config_.screen == glm::ivec2(1080, 1920)) {
        config_.screen = *screen;
    }
    detail::Clock().fixedStep = project_->FixedStep();
    store_ = config_.dataDir.empty()
                 ? std::make_unique<SettingsStore>(std::filesystem::path{})
                 : std::make_unique<SettingsStore>(config_.dataDir / "settings.json");
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    active_ = std::make_unique<Scene>("Untitled", -1);
    for (SystemFactory factory : SystemFactories()) {
        systems_.push_back(factory(*this));
    }
    // Room for what a busy frame lists (objects switched on or destroyed, calls for later), so that
    // the first frames that do it allocate nothing either.
    walk_.reserve(64);
    activating_.reserve(256);
    delayed_.reserve(64);
    firstFrameQueue_.reserve(256);
    objectsToDestroy_.reserve(64);
    componentsToDestroy_.reserve(64);
    destroyScratch_.reserve(64);
    destroyStack_.reserve(64);
    destroyComponents_.reserve(256);
}

Runtime::~Runtime() {
    Quit();
    DestroySceneNow(*active_);
    DestroySceneNow(*persistent_);
    for (auto& r : routines_) {
        if (r->handle) {
            r->handle.destroy();
        }
    }
    routines_.clear();
    systems_.clear();
    current_ = nullptr;
    SetCurrent(nullptr);
}

Runtime& Runtime::Current() {
    assert(current_ != nullptr);
    return *current_;
}

bool Runtime::HasCurrent() {
    return current_ != nullptr;
}

int Runtime::BuildListSize() const {
    return static_cast<int>(project_->BuildList().size());
}

const std::optional<ContentError>& Runtime::LastContentError() const {
    static const std::optional<ContentError> none;
    return lastError_ ? *lastError_ : none;
}

// ---- frame ----

void Runtime::RunFrame() {
    const int target = detail::Clock().targetFrameRate;
    RunFrame(1.0 / (target > 0 ? target : 60));
}

System& Runtime::AddSystem(std::unique_ptr<System> system) {
    systems_.push_back(std::move(system));
    return *systems_.back();
}

void Runtime::RunFrame(double unscaled) {
    detail::TimeState& clock = detail::Clock();
    clock.frameTime = static_cast<float>(unscaled * clock.timeScale);
    clock.frameSeconds = unscaled;

    ProcessSceneLoad();
    RunFirstFrames();

    accumulator_ += std::min(static_cast<double>(clock.frameTime), kMaxFrameTime);
    const double step = clock.fixedStep;
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        physicsLoop_.Walk();
        for (auto& s : systems_) {
            s->PhysicsStep(static_cast<float>(step));
        }
        // What a step switched on (a panel opened by a trigger) is set up before anything
        // else sees it: the next step, the input, the frame calls, the drawing.
        RunFirstFrames();
    }
    for (auto& s : systems_) {
        s->PollInput();
    }
    RunFirstFrames();
    frameLoop_.Walk();
    RunFirstFrames();
    RunRoutines();
    RunDelayedCalls();
    RunFirstFrames();
    afterLoop_.Walk();
    RunFirstFrames();
    for (auto& s : systems_) {
        s->Draw();
    }
    guiLoop_.Walk();
    ProcessDestruction();
    for (auto& s : systems_) {
        s->EndOfFrame();
    }
    store_->FlushIfDirty();

    clock.gameTime += static_cast<double>(clock.frameTime);
    clock.realTime += unscaled;
    ++clock.frameCount;
}

void Runtime::RunGui() {
    guiLoop_.Walk();
}

void Runtime::RunFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) {
        RunFrame();
    }
}

void Runtime::AddToLoops(Component& c) {
    c.onLoops_ = true;
    Relist(c);
}

void Runtime::RemoveFromLoops(Component& c) {
    c.onLoops_ = false;
    Relist(c);
}

void Runtime::Relist(Component& c) {
    // The component's own flags first: the type's calls are in its record, elsewhere in
    // memory, and a component that stays as it is listed (one that goes, above all) need not
    // read it. One never listed whose type has no loop call stays unlisted below.
    const bool due = c.onLoops_ && c.firstFrameDone_ && !c.destroying_ && c.enabled_ &&
                     c.owner_->ActiveInHierarchy();
    if (due == c.listed_) {
        return;
    }
    constexpr std::uint32_t kLoopCalls = kCallPhysicsStep | kCallFrame | kCallAfterFrame | kCallGui;
    const std::uint32_t mask = c.Side().calls->mask;
    if ((mask & kLoopCalls) == 0) {
        return;
    }
    c.listed_ = due;
    const std::pair<std::uint32_t, ComponentLoop*> loops[] = {{kCallPhysicsStep, &physicsLoop_},
                                                              {kCallFrame, &frameLoop_},
                                                              {kCallAfterFrame, &afterLoop_},
                                                              {kCallGui, &guiLoop_}};
    for (const auto& [call, loop] : loops) {
        if (mask & call) {
            if (due) {
                loop->Add(c);
            } else {
                loop->Remove(c);
            }
        }
    }
}

void Runtime::Quit() {
    if (quitDone_) {
        return;
    }
    quitDone_ = true;
    for (Scene* scene : {persistent_.get(), active_.get()}) {
        std::vector<Component*> comps;
        for (const auto& o : scene->Objects()) {
            for (const auto& c : o->Components()) {
                if (c->created_) {
                    comps.push_back(c.get());
                }
            }
        }
        for (Component* c : comps) {
            c->OnQuit();
        }
    }
    for (auto& s : systems_) {
        s->Quit();
    }
    store_->FlushIfDirty();
}

// ---- lifecycle ----

} // namespace Engine
