/*
 * Drives the game frame by frame, over an active scene that loads replace and a persistent one
 * that they leave alone. The lifecycle calls put components on the loops and into the first-frame
 * queue, and RunFrame walks these together with the systems, routines and delayed calls in a fixed
 * order. LoadScene and Destroy only note a request, which RunFrame carries out at its start and
 * near its end. Flags on each component record which calls it has had, so the lifecycle methods
 * can be entered again from inside a callback without repeating one.
 */
#include "engine/core/Runtime.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TimeState.h"
#include "engine/scene/Project.h"
#include "engine/scene/SceneFiles.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <cassert>
#include <fmt/format.h>

namespace Engine {

Runtime* Runtime::current_ = nullptr;

namespace {
// A function-local list is built on first use, so a registration made during static initialization
// finds it ready whatever the order of the source files.
std::vector<SystemFactory>& SystemFactories() {
    static std::vector<SystemFactory> factories;
    return factories;
}
std::vector<void (*)()>& StaticResets() {
    static std::vector<void (*)()> resets;
    return resets;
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

// Held through a unique_ptr, so its address stays the same when routines_ grows. StartRoutine and
// RunRoutines rely on this: they write to the record after a resume that may have started other
// routines.
struct Runtime::RoutineRecord {
    std::uint64_t id = 0;
    Handle owner;
    Component* ownerPtr = nullptr;
    std::coroutine_handle<Routine::promise_type> handle;
    // True while the coroutine is being resumed. RunRoutines must not destroy its frame during
    // that time.
    bool running = false;
    bool stopped = false;
};

struct Runtime::DelayedCall {
    Handle owner;
    // Borrowed from the type's registered operations, which have to outlive the queued call.
    const std::function<void(Component&)>* operation = nullptr;
    double due = 0;
};

std::suspend_always Routine::promise_type::await_transform(WaitFrame) {
    resumeFrame = Time::FrameCount() + 1;
    resumeAt = 0;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds wait) {
    resumeFrame = Time::FrameCount() + 1;
    resumeAt = detail::Clock().gameTime + static_cast<double>(wait.seconds);
    return {};
}

// The clock and the registered resets come first, so that the project, scenes and systems start
// from fresh state. The system factories run last, in registration order, because each receives
// this runtime and may already use the store and both scenes.
Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)) {
    assert(current_ == nullptr && "one runtime at a time");
    current_ = this;
    detail::Clock() = detail::TimeState{};
    for (auto reset : StaticResets()) {
        reset();
    }
    project_ = std::make_unique<Project>();
    if (!config_.contentDir.empty()) {
        *project_ = Project::Load(config_.contentDir);
        // The project's screen size is taken only when config_.screen is 1080 x 1920; any other
        // configured size wins.
        if (auto screen = project_->Screen(); screen && config_.screen == glm::ivec2(1080, 1920)) {
            config_.screen = *screen;
        }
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
}

// The order matters: OnQuit reaches components while their objects still exist, and the scenes go
// before the systems, so disable and destroy calls can still use a system. Coroutine frames that
// no RunRoutines pass has dropped are freed here. current_ is cleared last because all these calls
// may ask for the runtime.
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

// Returns a reference even when there is no error, hence the static empty value. A reference to a
// stored error lasts only until the next load that succeeds or meets another content error.
const std::optional<ContentError>& Runtime::LastContentError() const {
    static const std::optional<ContentError> none;
    return lastError_ ? *lastError_ : none;
}

// ---- frame ----

void Runtime::RunFrame() {
    // A target of 0 or less falls back to 60 frames per second, about 16.7 ms a frame.
    const int target = detail::Clock().targetFrameRate;
    RunFrame(1.0 / (target > 0 ? target : 60));
}

// The returned reference stays good when systems_ grows, since the list holds pointers. The new
// system runs after those already there.
System& Runtime::AddSystem(std::unique_ptr<System> system) {
    systems_.push_back(std::move(system));
    return *systems_.back();
}

void Runtime::RunFrame(double unscaled) {
    detail::TimeState& clock = detail::Clock();
    clock.frameTime = static_cast<float>(unscaled * clock.timeScale);
    clock.frameSeconds = unscaled;

    // A requested scene is swapped in before any loop runs, so the whole frame sees one scene,
    // with its first-frame calls already made.
    ProcessSceneLoad();
    RunFirstFrames();

    // Only the physics time is cut; gameTime still advances by the full frameTime. With a step of
    // 0.02, a frame of 0.05 runs two steps and carries 0.01 over, while a frame of 1.0 adds only
    // 0.333 and runs 16 steps.
    accumulator_ += std::min(static_cast<double>(clock.frameTime), kMaxFrameTime);
    const double step = clock.fixedStep;
    // The tolerance runs a step that rounding left a hair short, so the accumulator can end
    // slightly below zero.
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        RunLoop(physicsLoop_, [](Component& c) { c.OnPhysicsStep(); });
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
    RunLoop(frameLoop_, [](Component& c) { c.OnFrame(); });
    RunFirstFrames();
    RunRoutines();
    RunDelayedCalls();
    RunFirstFrames();
    RunLoop(afterLoop_, [](Component& c) { c.OnAfterFrame(); });
    RunFirstFrames();
    for (auto& s : systems_) {
        s->Draw();
    }
    RunLoop(guiLoop_, [](Component& c) { c.OnGui(); });
    // Objects passed to Destroy during the loops above stay valid until here, after the last
    // component call of the frame.
    ProcessDestruction();
    for (auto& s : systems_) {
        s->EndOfFrame();
    }
    store_->FlushIfDirty();

    // The clock moves last, so everything in a frame reads the time and count of its start. A
    // WaitFrame made in frame 5 therefore resumes in frame 6.
    clock.gameTime += static_cast<double>(clock.frameTime);
    clock.realTime += unscaled;
    ++clock.frameCount;
}

void Runtime::RunGui() {
    RunLoop(guiLoop_, [](Component& c) { c.OnGui(); });
}

void Runtime::RunFrames(int count) {
    // A quit request ends the run between frames; the frame in which it is made still finishes.
    for (int i = 0; i < count && !quitRequested_; ++i) {
        RunFrame();
    }
}

template <class F> void Runtime::RunLoop(const ComponentLoop& loop, F&& call) {
    // Components added during the loop wait for the next frame.
    ++walking_;
    const size_t n = loop.Size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = loop.At(i);
        // Checked anew for each component, because an earlier call in the same walk may have
        // disabled, deactivated or destroyed it. Nothing is called before the component's first
        // frame has been served.
        if (c != nullptr && c->firstFrameDone_ && !c->destroying_ && c->enabled_ &&
            c->owner_->ActiveInHierarchy()) {
            call(*c);
        }
    }
    --walking_;
}

// Components go on the loops whether active or not, and RunLoop filters them. calls_ must stay the
// same until RemoveFromLoops, which uses the same bits to find the loops to leave.
void Runtime::AddToLoops(Component& c) {
    c.onLoops_ = true;
    if (c.calls_ & kCallPhysicsStep) {
        physicsLoop_.Add(c);
    }
    if (c.calls_ & kCallFrame) {
        frameLoop_.Add(c);
    }
    if (c.calls_ & kCallAfterFrame) {
        afterLoop_.Add(c);
    }
    if (c.calls_ & kCallGui) {
        guiLoop_.Add(c);
    }
}

void Runtime::RemoveFromLoops(Component& c) {
    // Covers components that were marked as destroyed on attachment and so were never added.
    if (!c.onLoops_) {
        return;
    }
    c.onLoops_ = false;
    if (c.calls_ & kCallPhysicsStep) {
        physicsLoop_.Remove(c);
    }
    if (c.calls_ & kCallFrame) {
        frameLoop_.Remove(c);
    }
    if (c.calls_ & kCallAfterFrame) {
        afterLoop_.Remove(c);
    }
    if (c.calls_ & kCallGui) {
        guiLoop_.Remove(c);
    }
}

void Runtime::Quit() {
    if (quitDone_) {
        return;
    }
    quitDone_ = true;
    for (Scene* scene : {persistent_.get(), active_.get()}) {
        // Collected first, because OnQuit may add objects or components and so change the lists
        // being walked. Components that never had OnCreate get no OnQuit.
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

void Runtime::ComponentAttached(Component& c) {
    if (c.owner_->destroying_) {
        // Added from a disable or destroy call of its object: it goes with the object, and
        // no loop may keep a pointer to it.
        c.destroying_ = true;
        return;
    }
    c.order_ = nextOrder_++;
    AddToLoops(c);
    if (c.owner_->ActiveInHierarchy()) {
        CreateAndEnable(c);
    }
}

// Can be called at any time: each step has its own flag and happens only if still due. A disabled
// component on an active object gets OnCreate alone; ComponentEnabled comes back here later for
// the rest. Each flag is set before its call, so a nested entry does not repeat it.
void Runtime::CreateAndEnable(Component& c) {
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    // Read after OnCreate, which may have disabled the component or deactivated its object.
    if (c.enabled_ && !c.enableCalled_ && !c.destroying_ && c.owner_->ActiveInHierarchy()) {
        c.enableCalled_ = true;
        c.OnEnable();
    }
    if (c.enabled_ && !c.firstFrameDone_ && !c.inFirstFrameQueue_) {
        c.inFirstFrameQueue_ = true;
        firstFrameQueue_.push_back(&c);
    }
}

// Putting the whole batch on the loops before the first OnCreate means that a component attached
// by such a call gets a higher order_ than any in the batch. The separate list keeps the walk
// intact when a call adds components to these objects.
void Runtime::StartBuiltObjects(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        o->building_ = false;
    }
    // Loops first, in creation order, then the creation calls in the same order.
    std::vector<Component*> comps;
    for (SceneObject* o : objects) {
        for (const auto& c : o->Components()) {
            comps.push_back(c.get());
        }
    }
    for (Component* c : comps) {
        c->order_ = nextOrder_++;
        AddToLoops(*c);
    }
    for (Component* c : comps) {
        if (!c->destroying_ && c->owner_->ActiveInHierarchy()) {
            CreateAndEnable(*c);
        }
    }
}

// Both walks share lists kept between frames, so that activating or deactivating an object
// allocates nothing once they have grown. A call made from a component's enable or disable
// works on the lists' ends above its caller's entries and leaves them as it found them.
void Runtime::ObjectActivated(SceneObject& object) {
    const size_t walkBase = walk_.size();
    const size_t first = activating_.size();
    walk_.push_back(&object);
    while (walk_.size() > walkBase) {
        SceneObject* o = walk_.back();
        walk_.pop_back();
        // Skips the whole subtree, since nothing below an inactive object is active in the
        // hierarchy.
        if (!o->ActiveInHierarchy()) {
            continue;
        }
        for (const auto& c : o->Components()) {
            activating_.push_back(c.get());
        }
        const auto& children = o->GetTransform().Children();
        // Pushed in reverse so that the first child is popped first: for children A and B, A and
        // its subtree are listed before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            walk_.push_back(&(*it)->GetSceneObject());
        }
    }
    const size_t end = activating_.size();
    for (size_t i = first; i < end; ++i) {
        // Read by index, since a nested activation may grow the list and move its storage. The
        // state is checked again because an earlier callback may have switched this object off.
        Component* c = activating_[i];
        if (c->owner_->ActiveInHierarchy() && !c->destroying_) {
            CreateAndEnable(*c);
        }
    }
    activating_.resize(first);
}

void Runtime::ObjectDeactivated(SceneObject& object) {
    const size_t walkBase = walk_.size();
    walk_.push_back(&object);
    while (walk_.size() > walkBase) {
        SceneObject* o = walk_.back();
        walk_.pop_back();
        // By index: a disable call may add components to the object.
        for (size_t i = 0; i < o->Components().size(); ++i) {
            Component* c = o->Components()[i].get();
            // OnDisable answers only an earlier OnEnable. Clearing the flag first keeps a nested
            // deactivation from calling it twice.
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            // Stopped for good: activating the object again does not bring its routines back.
            StopRoutinesOf(*c);
        }
        for (Transform* child : o->GetTransform().Children()) {
            walk_.push_back(&child->GetSceneObject());
        }
    }
}

void Runtime::ComponentEnabled(Component& c) {
    if (c.owner_->ActiveInHierarchy()) {
        CreateAndEnable(c);
    }
}

// Unlike deactivating the object, this leaves the component's routines running.
void Runtime::ComponentDisabled(Component& c) {
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
}

void Runtime::RunFirstFrames() {
    // Until none is left: what a first-frame call switches on is served in the same pass.
    while (!firstFrameQueue_.empty()) {
        // Calls may append to the queue, so this pass serves the first n entries and erases just
        // those; the next pass takes the rest.
        const size_t n = firstFrameQueue_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = firstFrameQueue_[i];
            if (c == nullptr) {
                continue;
            }
            c->inFirstFrameQueue_ = false;
            if (c->destroying_ || c->firstFrameDone_ || !c->IsActiveAndEnabled()) {
                continue; // queued again when it becomes active and enabled
            }
            // Set even when the type has no first-frame call, because RunLoop waits for this flag
            // before it calls the component.
            c->firstFrameDone_ = true;
            if (c->calls_ & kCallFirstFrame) {
                c->OnFirstFrame();
            }
        }
        firstFrameQueue_.erase(firstFrameQueue_.begin(),
                               firstFrameQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// ---- routines and delayed calls ----

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
    auto record = std::make_unique<RoutineRecord>();
    record->id = nextRoutineId_++;
    record->owner = owner.GetHandle();
    record->ownerPtr = &owner;
    record->handle = routine.Release();
    // An empty routine yields a handle with id 0, which tests as false.
    if (!record->handle) {
        return {};
    }
    const RoutineHandle handle{record->id};
    RoutineRecord& r = *record;
    routines_.push_back(std::move(record));
    // Lets the searches by owner return early when there is nothing to find. RunRoutines counts it
    // down when it drops the record.
    ++owner.routines_;
    r.running = true;
    // The routine runs at once, up to its first wait or its end, before the caller gets the
    // handle.
    r.handle.resume();
    r.running = false;
    return handle;
}

// Only marks the record, so a routine may stop itself; RunRoutines frees the frame later. An id
// that is no longer listed has no effect.
void Runtime::StopRoutine(RoutineHandle handle) {
    for (auto& r : routines_) {
        if (r->id == handle.id) {
            r->stopped = true;
        }
    }
}

void Runtime::StopRoutinesOf(const Component& owner) {
    if (owner.routines_ == 0) {
        return;
    }
    for (auto& r : routines_) {
        if (r->ownerPtr == &owner) {
            r->stopped = true;
        }
    }
}

// For a component about to be freed. Clearing ownerPtr keeps RunRoutines from counting down
// through a dangling pointer when it drops the record. StopRoutinesOf leaves the pointer and the
// count alone because its owner lives on.
void Runtime::ForgetRoutinesOf(Component& owner) {
    if (owner.routines_ == 0) {
        return;
    }
    for (auto& r : routines_) {
        if (r->ownerPtr == &owner) {
            r->stopped = true;
            r->ownerPtr = nullptr;
        }
    }
    owner.routines_ = 0;
}

int Runtime::RunningRoutineCount() const {
    int n = 0;
    for (const auto& r : routines_) {
        n += r->stopped || r->handle.done() ? 0 : 1;
    }
    return n;
}

void Runtime::RunRoutines() {
    const double now = detail::Clock().gameTime;
    const int frame = detail::Clock().frameCount;
    // Routines started during this pass have already run to their first wait, so they are left for
    // the next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.stopped || r.handle.done() || detail::Resolve(r.owner) == nullptr) {
            r.stopped = true;
            continue;
        }
        const auto& promise = r.handle.promise();
        // A WaitSeconds{0.5} made in frame 10 at time 2.0 needs frame 11 and time 2.5. With frames
        // of 0.1 s it goes on in frame 15; the tolerance keeps rounding from delaying it to frame
        // 16.
        if (frame < promise.resumeFrame || now + 1e-9 < promise.resumeAt) {
            continue;
        }
        r.running = true;
        r.handle.resume();
        r.running = false;
    }
    // Drop the finished ones (no allocation: erase keeps the capacity).
    auto end = std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) {
        // A coroutine may be destroyed only while suspended, so a record still being resumed is
        // kept for a later pass.
        if (r->running) {
            return false;
        }
        if (r->stopped || r->handle.done()) {
            r->handle.destroy();
            if (r->ownerPtr != nullptr) {
                --r->ownerPtr->routines_;
            }
            return true;
        }
        return false;
    });
    routines_.erase(end, routines_.end());
}

void Runtime::InvokeLater(Component& owner, std::string_view operation, float seconds) {
    // typeid gives the component's actual class, not the static type of the reference. Looking the
    // name up now reports a wrong one at the call, and nothing is queued.
    const TypeInfo* info = TypeRegistry::Find(typeid(owner));
    const auto* op = info ? info->FindOperation(operation) : nullptr;
    if (op == nullptr) {
        Log::Error(fmt::format("No operation '{}' to call later on {}", operation,
                               info ? info->name : std::string("an unregistered component")),
                   &owner.GetSceneObject());
        return;
    }
    // With 0 seconds the call is due at the next RunDelayedCalls, which is in the same frame when
    // asked for from OnFrame.
    delayed_.push_back(DelayedCall{owner.GetHandle(), op,
                                   detail::Clock().gameTime + static_cast<double>(seconds)});
}

void Runtime::RunDelayedCalls() {
    const double now = detail::Clock().gameTime;
    // Calls made from a delayed call wait for a later frame.
    const size_t n = delayed_.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        // A copy, because the operation may add delayed calls and move the list's storage.
        DelayedCall call = delayed_[i];
        Object* owner = detail::Resolve(call.owner);
        if (owner == nullptr) {
            continue;
        }
        // Only the owner's existence counts: the call is made even when the component is disabled
        // or its object inactive.
        if (now + 1e-9 >= call.due) {
            (*call.operation)(*static_cast<Component*>(owner));
            continue;
        }
        delayed_[kept++] = call;
    }
    // Keep what was added during the calls.
    std::move(delayed_.begin() + static_cast<std::ptrdiff_t>(n), delayed_.end(),
              delayed_.begin() + static_cast<std::ptrdiff_t>(kept));
    // If the middle one of three calls ran and added one, kept is 2, the new call moves from index
    // 3 to 2, and the size becomes 2 + (4 - 3) = 3.
    delayed_.resize(kept + (delayed_.size() - n));
}

// ---- scenes ----

void Runtime::LoadScene(int buildIndex) {
    // Takes effect at the start of the next RunFrame. Each form clears the other, so the last
    // request wins.
    pendingIndex_ = buildIndex;
    pendingName_.reset();
}

void Runtime::LoadScene(std::string_view name) {
    pendingName_ = std::string(name);
    pendingIndex_.reset();
}

void Runtime::ProcessSceneLoad() {
    if (!pendingIndex_ && !pendingName_) {
        return;
    }
    int index = -1;
    if (pendingName_) {
        index = project_->SceneIndex(*pendingName_);
        if (index < 0) {
            Log::Error(fmt::format("Scene '{}' is not in the build list", *pendingName_));
        }
    } else {
        index = *pendingIndex_;
    }
    // Cleared before the load, so a request made by the new scene's OnCreate survives and is
    // served in the next frame.
    pendingIndex_.reset();
    pendingName_.reset();
    if (index >= 0) {
        LoadSceneNow(index);
    }
}

bool Runtime::LoadSceneNow(int buildIndex) {
    const auto& list = project_->BuildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::Error(fmt::format("Scene index {} is outside the build list (0..{})", buildIndex,
                               static_cast<int>(list.size()) - 1));
        return false;
    }
    // The new scene is read completely before the old one is touched, so a content error leaves
    // the active scene running.
    std::unique_ptr<Scene> scene;
    try {
        scene = SceneFiles::Load(*project_, list[static_cast<size_t>(buildIndex)].file,
                                 list[static_cast<size_t>(buildIndex)].name, buildIndex);
    } catch (const ContentException& e) {
        lastError_ = std::make_unique<std::optional<ContentError>>(e.Error());
        Log::Error("Scene not loaded: " + e.Error().Describe());
        return false;
    }
    lastError_.reset();
    InstallScene(std::move(scene));
    return true;
}

Scene& Runtime::CreateScene(std::string name, int buildIndex) {
    InstallScene(std::make_unique<Scene>(std::move(name), buildIndex));
    return *active_;
}

void Runtime::InstallScene(std::unique_ptr<Scene> scene) {
    // The old scene is still the active one during its disable and destroy calls, so objects they
    // create without a parent land in it and go with it. active_ is replaced before the new
    // scene's calls for the same reason.
    DestroySceneNow(*active_);
    active_ = std::move(scene);
    std::vector<SceneObject*> objects;
    objects.reserve(active_->Objects().size());
    for (const auto& o : active_->Objects()) {
        objects.push_back(o.get());
    }
    StartBuiltObjects(objects);
}

void Runtime::DestroySceneNow(Scene& scene) {
    // The disable and destroy calls may create objects in the scene that is going; they
    // go with it, or they would be freed with it without their calls.
    while (!scene.Objects().empty()) {
        // Destroy only queues, so the roots can be walked before ProcessDestruction changes the
        // scene.
        for (SceneObject* root : scene.Roots()) {
            Destroy(*root);
        }
        ProcessDestruction();
    }
}

SceneObject& Runtime::CreateObject(std::string name, Transform* parent) {
    Scene& scene = parent ? parent->GetSceneObject().GetScene() : *active_;
    SceneObject& object = scene.Add(std::make_unique<SceneObject>(std::move(name), scene));
    if (parent != nullptr) {
        object.GetTransform().SetParent(parent, false);
        // An object created under an inactive parent thereby starts inactive in the hierarchy.
        object.RefreshActiveInHierarchy(parent->GetSceneObject().ActiveInHierarchy());
    }
    return object;
}

void Runtime::MarkSurvivesLoads(SceneObject& object) {
    // The whole tree moves from its root, even when a child is named: anything left behind would
    // be destroyed with the old scene.
    SceneObject& root = object.GetTransform().Root().GetSceneObject();
    Scene& from = root.GetScene();
    if (&from == persistent_.get()) {
        return;
    }
    std::vector<SceneObject*> tree{&root};
    // The list grows as it is read, which gathers every descendant before Take changes the scene's
    // object list.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (Transform* child : tree[i]->GetTransform().Children()) {
            tree.push_back(&child->GetSceneObject());
        }
    }
    for (SceneObject* o : tree) {
        persistent_->Add(from.Take(*o));
    }
}

SceneObject& Runtime::Instantiate(const SceneObject& original, Transform* parent) {
    Scene& scene = parent ? parent->GetSceneObject().GetScene() : *active_;
    std::vector<SceneObject*> made = SceneFiles::CopyTree(original, scene, parent);
    // By the time the caller gets the copy, its active components have had OnCreate and, if
    // enabled, OnEnable. Their first-frame calls wait for the next RunFirstFrames.
    StartBuiltObjects(made);
    return *made.front();
}

// Queuing the same object twice does no harm, since the pass skips what it has already marked.
void Runtime::Destroy(SceneObject& object) {
    if (!object.destroying_) {
        objectsToDestroy_.push_back(&object);
    }
}

void Runtime::Destroy(Component& component) {
    if (!component.destroying_) {
        componentsToDestroy_.push_back(&component);
    }
}

void Runtime::ProcessDestruction() {
    // The scratch lists are taken for the pass, so that a destroy call that destroys a scene
    // at once (and so comes back here) gets lists of its own.
    std::vector<SceneObject*> objects;
    std::vector<SceneObject*> stack;
    std::vector<Component*> comps;
    objects.swap(destroyScratch_);
    stack.swap(destroyStack_);
    comps.swap(destroyComponents_);
    // Works in rounds, since the calls may destroy more. A round marks everything first, then
    // makes the calls, then removes the pointers held by loops, routines and the queue, and frees
    // last.
    while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
        objects.clear();
        comps.clear();
        for (SceneObject* o : objectsToDestroy_) {
            if (o->destroying_) {
                continue;
            }
            stack.assign(1, o);
            while (!stack.empty()) {
                SceneObject* s = stack.back();
                stack.pop_back();
                if (s->destroying_) {
                    continue;
                }
                s->destroying_ = true;
                objects.push_back(s);
                for (Transform* child : s->GetTransform().Children()) {
                    stack.push_back(&child->GetSceneObject());
                }
            }
        }
        objectsToDestroy_.clear();
        for (SceneObject* o : objects) {
            for (const auto& c : o->Components()) {
                // A component queued on its own along with its object is listed once, so its calls
                // are made once.
                if (!c->destroying_) {
                    c->destroying_ = true;
                    comps.push_back(c.get());
                }
            }
        }
        for (Component* c : componentsToDestroy_) {
            if (!c->destroying_) {
                c->destroying_ = true;
                comps.push_back(c);
            }
        }
        // Both queues are empty before the first callback, so whatever the callbacks destroy is
        // left for the next round.
        componentsToDestroy_.clear();
        if (comps.empty() && objects.empty()) {
            break;
        }
        // All OnDisable calls come before the first OnDestroy, and nothing in the batch is freed
        // until both are through.
        for (Component* c : comps) {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
        }
        for (Component* c : comps) {
            StopRoutinesOf(*c);
            // A component whose object was never active had no OnCreate and gets no OnDestroy.
            if (c->created_) {
                c->OnDestroy();
            }
        }
        for (Component* c : comps) {
            RemoveFromLoops(*c);
            // Done after the OnDestroy calls, so routines started by them are cut off too.
            ForgetRoutinesOf(*c);
        }
        if (walking_ == 0) {
            for (ComponentLoop* loop : {&physicsLoop_, &frameLoop_, &afterLoop_, &guiLoop_}) {
                loop->Tidy();
            }
        }
        // The queue holds plain pointers, which would dangle once the components are freed below.
        for (Component*& c : firstFrameQueue_) {
            if (c != nullptr && c->destroying_) {
                c = nullptr;
            }
        }
        firstFrameQueue_.erase(
            std::remove(firstFrameQueue_.begin(), firstFrameQueue_.end(), nullptr),
            firstFrameQueue_.end());
        // Components destroyed on their own.
        for (Component* c : comps) {
            SceneObject& owner = *c->owner_;
            // These are freed together with their object.
            if (owner.destroying_) {
                continue;
            }
            auto& list = owner.components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        // Objects: children before parents (they were listed parents first).
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            (*it)->GetScene().Free(**it);
        }
    }
    // Emptied before they go back, so no pointer to a freed object stays behind while the capacity
    // is kept for the next pass.
    objects.clear();
    comps.clear();
    objects.swap(destroyScratch_);
    stack.swap(destroyStack_);
    comps.swap(destroyComponents_);
}

} // namespace Engine
