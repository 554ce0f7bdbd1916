#include "app/Autopilot.h"

#include "app/DragRules.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Morphing/Morph.h"
#include "game/Morphing/Scale.h"
#include "game/Running/Shifting.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Runner {

namespace {

// Steering: the share of the way to the chosen line taken per frame, and the most of it,
// in world units.
constexpr float kSteerGain = 0.22f;
constexpr float kSteerStep = 0.11f;
// The most a vertical drag moves the finger in one frame, in pixels.
constexpr float kPixelsPerFrame = 120.0f;
// Distances to the next pose point, in world units: within the first the line where the
// drag gives the pose's horizontal part is preferred; beyond the second the character may
// still go elsewhere first to relax there; within the third the autopilot prepares the
// pose (the line at the point is not known further away).
constexpr float kPoseWindow = 20.0f;
constexpr float kRelaxStartAhead = 12.0f;
constexpr float kPrepareAhead = 32.0f;
// How far beyond where the relaxation ends the place must stay free, in world units.
constexpr float kRelaxRoom = 2.0f;
// A relaxation must bring the shape at least this much nearer to the pose.
constexpr float kWorthRelaxing = 0.02f;
// Frames from a new press until the drag moves the shape again.
constexpr int kPressFrames = 3;
// How far the character runs before it is on a newly chosen line, in world units.
constexpr float kLineDelay = 1.0f;
// A tie further than this from the wanted one is worth a relaxation.
constexpr float kTieTolerance = 0.04f;
// A pose the autopilot cannot come nearer than this to is reported out of reach.
constexpr float kOutOfReach = 0.1f;
// The character counts as on its line this close to it.
constexpr float kOnLine = 0.3f;

// How many frames with the finger up, followed by a press that drags the character on to
// `line`, bring the shape nearest to `want` in `frames` frames, when that is nearer than
// keeping the finger down; 0 when it is not. The relaxation stops where the tie reaches the
// one `want` needs at `line`, or where nothing is left to relax.
int RelaxFrames(const DragRules& rules, glm::vec2 value, glm::vec2 velocity, float x, float tie,
                float line, glm::vec2 want, int frames) {
    glm::vec2 v = value, speed = velocity;
    const glm::vec2 kept(rules.ShapeAt(tie, line), want.y);
    for (int i = 0; i < frames; ++i) {
        rules.Follow(v, speed, kept);
    }
    const float keptError = glm::length(v - want);

    const float wantTie = rules.Tie(want.x, line);
    v = value;
    speed = velocity;
    int up = 0;
    for (; up < frames - kPressFrames; ++up) {
        const float now = rules.Tie(v.x, x);
        if ((now - wantTie) * (tie - wantTie) <= 0 || glm::length(v) < 0.01f) {
            break;
        }
        glm::vec2 next = v, nextSpeed = speed;
        rules.Follow(next, nextSpeed, glm::vec2(0));
        const float then = rules.Tie(next.x, x);
        if ((then - wantTie) * (tie - wantTie) < 0 &&
            std::abs(then - wantTie) > std::abs(now - wantTie)) {
            break; // one more frame would overshoot by more than it stops short
        }
        v = next;
        speed = nextSpeed;
    }
    if (up == 0) {
        return 0;
    }
    const glm::vec2 target(rules.ShapeAt(rules.Tie(v.x, x), line), want.y);
    for (int i = up; i < frames; ++i) {
        rules.Follow(v, speed, target);
    }
    return glm::length(v - want) + kWorthRelaxing < keptError ? up : 0;
}

template <class T> Engine::Ref<T> FindInScene(Engine::Runtime& runtime) {
    for (const auto& o : runtime.ActiveScene().Objects()) {
        if (T* t = o->GetComponent<T>(); t && o->ActiveInHierarchy()) {
            return t;
        }
    }
    return nullptr;
}

} // namespace

Autopilot::Autopilot(bool stopAfterLastLevel, OutOfReach onOutOfReach)
    : SimulatedInput(Kind::Touch), stopAfterLastLevel_(stopAfterLastLevel),
      onOutOfReach_(std::move(onOutOfReach)) {}

Autopilot::~Autopilot() {
    if (subscribed_) {
        Shared::LevelInfo::LevelCompletedEvent.Unsubscribe<&Autopilot::OnLevelCompleted>(this);
    }
}

void Autopilot::OnLevelCompleted() {
    Engine::Runtime& runtime = Engine::Runtime::Current();
    const int last = static_cast<int>(runtime.GetProject().BuildList().size()) - 1;
    if (runtime.ActiveSceneIndex() == last) {
        Engine::Log::Info("The autopilot has completed the last level");
        runtime.RequestQuit();
    }
}

void Autopilot::Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) {
    if (stopAfterLastLevel_ && !subscribed_) {
        Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Autopilot::OnLevelCompleted>(this);
        subscribed_ = true;
    }
    level_.Refresh(runtime);
    if (waitFrames_ > 0) {
        --waitFrames_;
    } else if (clicking_) {
        Release();
        clicking_ = false;
        waitFrames_ = 10;
    } else if (const Engine::Button* button = level_.OfferedButton()) {
        relaxing_ = false;
        if (IsDown(0)) {
            Release(); // a click needs a fresh press
            waitFrames_ = 2;
        } else if (const auto* rect = button->GetComponent<Engine::RectTransform>()) {
            const auto corners = rect->WorldCorners();
            Press(glm::vec2(corners[0] + corners[2]) * 0.5f);
            clicking_ = true;
        }
    } else if (IsDown(0) && !Shared::GameInput::IsPressed()) {
        // The press did not land on an input surface (none there yet, or a scene load came
        // between): lift the finger and try again.
        Release();
        relaxing_ = false;
        waitFrames_ = 5;
    } else if (!IsDown(0)) {
        if (!relaxing_ || !KeepRelaxing(runtime)) {
            relaxing_ = false;
            PressAt(Home(runtime));
            waitFrames_ = 1;
        }
    } else {
        Steer(runtime);
    }
    SimulatedInput::Poll(runtime, events);
}

bool Autopilot::FindCharacter(Engine::Runtime& runtime) {
    if (!character_.scale || !character_.shifting) {
        character_ = {FindInScene<Morphing::Scale>(runtime),
                      FindInScene<Running::Shifting>(runtime),
                      FindInScene<Morphing::Morph>(runtime)};
    }
    return character_.scale && character_.shifting;
}

void Autopilot::PressAt(glm::vec2 position) {
    finger_ = position;
    lastMove_ = glm::vec2(0);
    Press(finger_);
}

glm::vec2 Autopilot::Home(Engine::Runtime& runtime) const {
    const glm::vec2 screen(runtime.ScreenSize());
    glm::vec2 home(screen.x * 0.5f, screen.y * 0.45f);
    const Morphing::Scale* scale = character_.scale.Get();
    const Running::Shifting* shifting = character_.shifting.Get();
    if (scale != nullptr && shifting != nullptr) {
        // As if the finger had gone down in the middle with the character in the middle
        // and at rest: the corridor and the shapes asked for then stay within reach.
        const glm::vec2 shapePerPixel = scale->ValuePerPixel();
        const float x = shifting->GetTransform().Position().x;
        home.x += x / shifting->ShiftPerPixel();
        home.y += scale->Value().y / shapePerPixel.y;
    }
    return glm::clamp(home, screen * glm::vec2(0.1f, 0.1f), screen * glm::vec2(0.9f, 0.75f));
}

void Autopilot::Look() {
    const Shared::Player* player = Shared::LevelInfo::Player.Get();
    const Engine::Transform& body = player->GetTransform();
    float width = body.LossyScale().x;
    if (const Morphing::Morph* morph = character_.morph.Get()) {
        // The rest shape, which a relaxation heads for, and the next pose's.
        width = std::max(width, morph->WidthFor(glm::vec2(0)));
        if (view_.pose) {
            width = std::max(width, morph->WidthFor(view_.pose->best));
        }
    }
    glm::vec3 at = body.Position();
    at.x = character_.shifting->GetTransform().Position().x;
    ReadAhead(level_, at, width * 0.5f, view_);
    if (view_.pose && view_.pose->ahead < kPrepareAhead) {
        // The level as it will look just before the pose point, which decides the line
        // there: the character follows its choice with some delay.
        ReadAhead(level_, at + glm::vec3(0, 0, std::max(view_.pose->ahead - kLineDelay, 0.0f)),
                  width * 0.5f, atPoint_);
    }
    // Averaged over frames: the character moves in physics steps, not every frame.
    const float frameTime = Engine::Time::FrameTime();
    const float run = at.z - lastAt_.z;
    if (frameTime > 0 && run >= 0 && run < 5) {
        speed_ += (run / frameTime - speed_) * 0.1f;
    }
    lastAt_ = at;
}

void Autopilot::Steer(Engine::Runtime& runtime) {
    const glm::vec2 screen(runtime.ScreenSize());
    if (Shared::LevelInfo::Player.Get() == nullptr || !FindCharacter(runtime)) {
        return;
    }
    const Morphing::Scale* scale = character_.scale.Get();
    const Running::Shifting* shifting = character_.shifting.Get();
    if (scale == nullptr || shifting == nullptr) {
        return;
    }
    const DragRules rules{scale->ValuePerPixel(), shifting->ShiftPerPixel(), scale->SmoothTime(),
                          scale->MaxSpeed(), Engine::Time::FrameTime()};
    if (!rules.Known()) {
        return;
    }
    // A finger move that left the cursor where it was has reached the edge of the drag
    // area: put the finger down again where there is room.
    const glm::vec2 cursor = Shared::GameInput::CursorPosition();
    const bool stuck = (std::abs(lastMove_.x) >= 2 && cursor.x == lastCursor_.x) ||
                       (std::abs(lastMove_.y) >= 2 && cursor.y == lastCursor_.y);
    lastCursor_ = cursor;
    if (stuck) {
        Release();
        return;
    }
    Look();
    // What the scale and the shift will have once they have seen the last move.
    const glm::vec2 target = scale->TargetValue() + lastMove_ * rules.shapePerPixel;
    const float x =
        character_.shifting->GetTransform().Position().x + lastMove_.x * rules.shiftPerPixel;
    const float tie = rules.Tie(target.x, x);

    glm::vec2 want(0); // between the last pose point and the finish: rest
    std::optional<float> poseLine;
    if (view_.pose) {
        want = view_.pose->best;
        if (view_.pose->ahead < kPoseWindow) {
            // The line where the horizontal drag gives the pose's horizontal part.
            poseLine = (want.x - tie) / rules.Ratio();
        }
    }
    float goal = view_.ChooseLane(x, poseLine);
    // The line the character will run at as it passes the point.
    const float line =
        view_.pose && view_.pose->ahead < kPrepareAhead ? atPoint_.ChooseLane(x, poseLine) : goal;
    const float wantTie = rules.Tie(want.x, line);
    // Only where nothing has to be dodged, and not so far ahead that the line at the
    // point is still unknown.
    if (view_.pose && view_.pose->ahead < kPrepareAhead &&
        std::abs(tie - wantTie) > kTieTolerance && view_.Free(x)) {
        // Only a relaxation changes the tie, and only towards the tie of the rest shape
        // where the character stands.
        const float relaxedTie = rules.Tie(0, x);
        const bool towards = (relaxedTie - tie) * (wantTie - tie) > 0;
        const bool enough =
            towards && std::abs(relaxedTie - tie) + kTieTolerance >= std::abs(wantTie - tie);
        bool preparing = false;
        if (!enough) {
            // Where relaxing leaves that tie, a little beyond so that it can stop on it; as
            // far that way as is free when that place is not.
            const float wanted = rules.RelaxedAt(wantTie) + (wantTie < tie ? 0.15f : -0.15f);
            const float dir = wanted > x ? 0.05f : -0.05f;
            float reach = x;
            for (float c = x + dir; (wanted - c) * dir > 0 && view_.Reachable(x, c); c += dir) {
                reach = c;
            }
            if (view_.Reachable(x, wanted)) {
                reach = wanted;
            } else if (view_.pose->ahead < kRelaxStartAhead) {
                // The nearest tie a relaxation here or at `reach` can leave.
                const float lo = std::min(tie, rules.Tie(0, reach));
                const float hi = std::max(tie, rules.Tie(0, reach));
                const float aimed = rules.ShapeAt(std::clamp(wantTie, lo, hi), line);
                if (std::abs(aimed - want.x) > kOutOfReach) {
                    SayOutOfReach({aimed, want.y});
                }
            }
            if (view_.pose->ahead > kRelaxStartAhead && std::abs(reach - x) > std::abs(dir) &&
                !view_.coin && !view_.pad) {
                goal = reach; // there first, then relax
                preparing = true;
            }
        }
        // Not while running for a coin or a pad: the finger stays up for a while.
        const bool running = std::abs(goal - x) >= kOnLine && (view_.coin || view_.pad);
        if (!preparing && towards && !running) {
            const float seconds = view_.pose->ahead / std::max(speed_, 1.0f);
            const int frames = RelaxFrames(rules, scale->Value(), scale->Velocity(), x, tie, line,
                                           want, static_cast<int>(seconds / rules.frameTime));
            const float away = static_cast<float>(frames) * rules.frameTime * speed_ + kRelaxRoom;
            if (frames > 0 && view_.FreeFor(x, away)) {
                relaxing_ = true;
                relaxFrames_ = frames;
                lastMove_ = glm::vec2(0);
                Release();
                return;
            }
        }
    }
    const float step = std::clamp((goal - x) * kSteerGain, -kSteerStep, kSteerStep);
    const glm::vec2 move(
        step / rules.shiftPerPixel,
        std::clamp((want.y - target.y) / rules.shapePerPixel.y, -kPixelsPerFrame, kPixelsPerFrame));
    const glm::vec2 before = finger_;
    finger_ = glm::clamp(finger_ + move, glm::vec2(0), screen);
    lastMove_ = finger_ - before;
    Move(finger_);
}

bool Autopilot::KeepRelaxing(Engine::Runtime& runtime) {
    if (Shared::LevelInfo::Player.Get() == nullptr || !FindCharacter(runtime)) {
        return false;
    }
    Look();
    const float x = character_.shifting->GetTransform().Position().x;
    return --relaxFrames_ > 0 && view_.FreeFor(x, kRelaxRoom);
}

void Autopilot::SayOutOfReach(glm::vec2 aimed) {
    if (!view_.pose || saidOutOfReach_ == view_.pose->point) {
        return;
    }
    saidOutOfReach_ = view_.pose->point;
    if (onOutOfReach_) {
        onOutOfReach_(*view_.pose->point, aimed);
    }
}

} // namespace Runner
