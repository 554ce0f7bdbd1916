#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentLoop.h"
#include "engine/core/ObjectHost.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

class Runtime;
class SettingsStore;
class Project;
struct ContentError;
struct OperationInfo;

struct RuntimeConfig {
    // The content folder with project.json; empty for a runtime without a project (tests
    // that build their scenes in code). A runtime handed a loaded project plays that
    // project's folder, whatever this says.
    std::filesystem::path contentDir;
    // Where the settings file lives; empty keeps the settings in memory only.
    std::filesystem::path dataDir;
    glm::ivec2 screen{1080, 1920};
};

// An engine module's hooks into the frame (physics world, input, interface, drawing).
class System {
public:
    virtual ~System() = default;
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void PollInput() {}
    virtual void Draw() {}
    virtual void EndOfFrame() {}
    virtual void Quit() {}
    // Around the unload of a whole scene (its disable and destroy calls and the freeing of its
    // objects): a system may put off what it would do for each object that leaves and do it
    // for all of them at the end (the physics world clears its broadphase in one go). They
    // come in pairs and may nest, when a destroy call loads a scene.
    virtual void SceneUnloadBegins() {}
    virtual void SceneUnloadEnds() {}
};

using SystemFactory = std::unique_ptr<System> (*)(Runtime&);
// Called from static initialisers: every runtime gets one instance of each system, in
// registration order.
bool RegisterSystemFactory(SystemFactory factory);
// Called from static initialisers: functions that put a class's static state back to its
// initial value. A runtime runs them all when it starts, as a process start would.
bool RegisterStaticReset(void (*reset)());
// Called from static initialisers: a cache of content read once per runtime (material
// assets, clip files). It is emptied when a runtime starts and when it ends, so nothing
// it holds outlives the runtime that read it.
bool RegisterCacheClear(void (*clear)());
template <void (*Clear)()> bool RegisterRuntimeCache() {
    struct Clearer final : System {
        ~Clearer() override { Clear(); }
    };
    RegisterStaticReset(Clear);
    RegisterCacheClear(Clear);
    return RegisterSystemFactory(
        [](Runtime&) -> std::unique_ptr<System> { return std::make_unique<Clearer>(); });
}
// Empties those caches now: content loaded outside a runtime (the build list's check) reads
// the files as they stand, not as an earlier load found them.
void ClearRuntimeCaches();

// The engine's process, composing what the layers below it provide: the project and its
// scenes (engine/scene), the settings store (engine/store), the frame loop over the
// components (engine/core), and the systems the modules above register.
class Runtime final : public ObjectHost {
public:
    // Loads the project of `config.contentDir`: throws ContentException.
    explicit Runtime(RuntimeConfig config = {});
    // With the project loaded already (the program reads project.json once, checks the
    // build list and hands it over); the config's content folder becomes the project's.
    Runtime(RuntimeConfig config, Project project);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool HasCurrent();

    const RuntimeConfig& Config() const { return config_; }
    glm::ivec2 ScreenSize() const { return config_.screen; }
    void SetScreenSize(glm::ivec2 size) { config_.screen = size; }
    const Project& GetProject() const { return *project_; }
    SettingsStore& Store() { return *store_; }

    template <class T> T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) {
                return t;
            }
        }
        return nullptr;
    }

    // One frame of the fixed order; headless it lasts exactly 1 / target frame rate.
    void RunFrame();
    // One frame that lasted `seconds` of real time (a window host measures its frames).
    void RunFrame(double seconds);
    // The components' immediate-mode interface calls alone, outside a frame: a host that
    // shows the frozen frame under its pause menu draws the overlay over it. They only draw.
    void RunGui();
    // A system of a host (the window's drawing), added for this runtime only.
    System& AddSystem(std::unique_ptr<System> system);
    void RunFrames(int count);
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Quit calls on every component and system (once).
    void Quit();

    // Scenes.
    Scene& ActiveScene() const { return *active_; }
    Scene& PersistentScene() const { return *persistent_; }
    int ActiveSceneIndex() const { return active_->BuildIndex(); }
    const std::string& ActiveSceneName() const { return active_->Name(); }
    int BuildListSize() const;
    // Replaces the loaded scenes at the start of the next frame.
    void LoadScene(int buildIndex);
    void LoadScene(std::string_view name);
    // Loads at once (the program's start, tests). False and an error when it cannot.
    bool LoadSceneNow(int buildIndex);
    // A fresh empty active scene, replacing the loaded ones at once (tests).
    Scene& CreateScene(std::string name, int buildIndex = -1);
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    void MarkSurvivesLoads(SceneObject& object);
    // A copy of `original` and everything below it, with its fields; references into the
    // copied tree point into the copy. Made in `parent`'s scene, or the active one.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
    void Destroy(SceneObject& object);
    void Destroy(Component& component);

    // The last content error (bad scene file); cleared by the next good load.
    const std::optional<ContentError>& LastContentError() const;

    // Routines and delayed calls (through Component).
    RoutineHandle StartRoutine(Component& owner, Routine routine) override;
    void StopRoutine(RoutineHandle handle) override;
    void InvokeLater(Component& owner, std::string_view operation, float seconds) override;
    int RunningRoutineCount() const;

    // Lifecycle plumbing for SceneObject / Component.
    void ComponentAttached(Component& component) override;
    void ObjectActivated(SceneObject& object) override;
    void ObjectDeactivated(SceneObject& object) override;
    void ComponentEnabled(Component& component) override;
    void ComponentDisabled(Component& component) override;
    // Creation calls for a freshly built tree (scene load, copies).
    void StartBuiltObjects(const std::vector<SceneObject*>& objects);

private:
    struct RoutineRecord;
    struct DelayedCall;

    void ProcessSceneLoad();
    void InstallScene(std::unique_ptr<Scene> scene);
    void RunFirstFrames();
    void AddToLoops(Component& c);
    void RemoveFromLoops(Component& c);
    // Lists the component on its loops when it is due to be called there, and unlists it
    // when not: called wherever what decides it may have changed.
    void Relist(Component& c);
    void RunRoutines();
    void RunDelayedCalls();
    void ProcessDestruction();
    void DestroySceneNow(Scene& scene);
    void CreateAndEnable(Component& c);
    void StopRoutinesOf(const Component& owner);
    // For a component that goes: its routines stop and no longer point to it.
    void ForgetRoutinesOf(Component& owner);
    void Start(Project project);

    RuntimeConfig config_;
    std::unique_ptr<Project> project_;
    std::unique_ptr<SettingsStore> store_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;

    ComponentLoop physicsLoop_{kPhysicsStepLoop}, frameLoop_{kFrameLoop},
        afterLoop_{kAfterFrameLoop}, guiLoop_{kGuiLoop};
    std::vector<Component*> firstFrameQueue_;
    std::vector<SceneObject*> objectsToDestroy_;
    std::vector<Component*> componentsToDestroy_;
    // Kept between frames so that a frame that destroys something allocates nothing.
    std::vector<SceneObject*> destroyScratch_, destroyStack_;
    std::vector<Component*> destroyComponents_;
    // The same for activating and deactivating objects.
    std::vector<SceneObject*> walk_;
    std::vector<Component*> activating_;
    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    std::vector<DelayedCall> delayed_;
    std::uint64_t nextRoutineId_ = 1;
    std::uint64_t nextOrder_ = 1;

    std::optional<int> pendingIndex_;
    std::optional<std::string> pendingName_;
    std::unique_ptr<std::optional<ContentError>> lastError_;

    double accumulator_ = 0;
    bool quitRequested_ = false;
    bool quitDone_ = false;

    static Runtime* current_;
};

} // namespace Engine
