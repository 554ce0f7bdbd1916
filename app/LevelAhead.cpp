#include "app/LevelAhead.h"

#include "engine/physics/Collider.h"
#include "engine/physics/TriggerRelay.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/ui/Button.h"
#include "game/Game/Coin.h"
#include "game/Misc/LeftRightMovement.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Running/DeadZone.h"
#include "game/Running/Jump.h"

#include <algorithm>
#include <cmath>

namespace Runner {

namespace {
// How far ahead the level is read, and how much room is kept from what fails it.
constexpr float kLookAhead = 12.0f;
constexpr float kMargin = 0.35f;
// Coins further ahead than this are not steered for yet.
constexpr float kCoinAhead = 9.0f;
// A coin's line must stay free this far beyond the coin, so that there is time to leave it.
constexpr float kLeaveRoom = 5.0f;
// What is nearer than this ahead is not crossed any more on the way to a better place.
constexpr float kCrossingAhead = 4.0f;

// A pad: a relay that starts a jump.
bool StartsJump(const Engine::TriggerRelay& relay) {
    return std::any_of(relay.OnEnter().begin(), relay.OnEnter().end(), [](const auto& call) {
        return call.operation == "StartJump" && call.target.template As<Running::Jump>();
    });
}

} // namespace

Box WorldBox(const Engine::BoxCollider& box) {
    Box b{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner =
            box.Center() +
            box.Size() * 0.5f * glm::vec3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
        const glm::vec3 w = box.GetTransform().TransformPoint(corner);
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
    }
    return b;
}

bool LevelAhead::Free(float x) const {
    return x >= left && x <= right &&
           std::none_of(blocked.begin(), blocked.end(),
                        [&](const Span& s) { return x > s.lo && x < s.hi; });
}

bool LevelAhead::FreeFor(float x, float distance) const {
    return x >= left && x <= right &&
           std::none_of(blocked.begin(), blocked.end(),
                        [&](const Span& s) { return s.z < distance && x > s.lo && x < s.hi; });
}

bool LevelAhead::Crosses(float from, float to) const {
    const float a = std::min(from, to), b = std::max(from, to);
    return std::any_of(blocked.begin(), blocked.end(),
                       [&](const Span& s) { return s.z < kCrossingAhead && s.hi > a && s.lo < b; });
}

float LevelAhead::ChooseLane(float x, std::optional<float> preferred) const {
    const float middle = left <= right ? (left + right) * 0.5f : 0.0f;
    // Pointers into the wishes rather than optional copies: GCC's optimiser cannot see
    // through a swapped pair of optionals and warns of uninitialised reads.
    const Wish* first = nullptr;
    const Wish* second = pad && Reachable(x, pad->x) ? &*pad : nullptr;
    for (const Wish& c : coins) {
        // Only as far as the coin and the way out after it: what comes later on its line
        // can still be dodged.
        if (FreeFor(c.x, c.ahead + kLeaveRoom) && !Crosses(x, c.x)) {
            first = &c;
            break;
        }
    }
    if (first != nullptr && second != nullptr && second->ahead < first->ahead) {
        std::swap(first, second);
    }
    if (first != nullptr) {
        return first->x;
    }
    if (second != nullptr) {
        return second->x;
    }
    for (const std::optional<float> wish : {preferred, std::optional<float>(middle)}) {
        if (wish && Reachable(x, *wish)) {
            return *wish;
        }
    }
    if (Free(x)) {
        return x;
    }
    float best = x;
    float bestDistance = 1e9f;
    for (float c = std::max(left, -10.0f); c <= std::min(right, 10.0f); c += 0.05f) {
        if (Free(c) && std::abs(c - x) < bestDistance) {
            best = c;
            bestDistance = std::abs(c - x);
        }
    }
    return best;
}

void LevelIndex::Refresh(Engine::Runtime& runtime) {
    const Engine::Scene& scene = runtime.ActiveScene();
    if (scene.Serial() == serial_ && scene.Arrivals() == arrivals_) {
        return;
    }
    serial_ = scene.Serial();
    arrivals_ = scene.Arrivals();
    const Engine::Project& project = runtime.GetProject();
    obstacle_ = project.LayerIndex("Obstacle");
    wall_ = project.LayerIndex("Wall");
    pieces_.clear();
    buttons_.clear();
    for (const auto& o : scene.Objects()) {
        if (auto* button = o->GetComponent<Engine::Button>()) {
            buttons_.emplace_back(button);
        }
        Piece p;
        p.coin = o->GetComponent<Game::Coin>();
        p.pose = o->GetComponent<Morphing::Guide::PosePoint>();
        p.box = o->GetComponent<Engine::BoxCollider>();
        if (!p.coin && !p.pose && !p.box) {
            continue;
        }
        p.object = o.get();
        p.deadZone = o->GetComponent<Running::DeadZone>() != nullptr;
        if (auto* relay = o->GetComponent<Engine::TriggerRelay>(); relay && StartsJump(*relay)) {
            p.pad = relay;
        }
        p.swing = o->GetComponent<Misc::LeftRightMovement>();
        pieces_.push_back(p);
    }
}

const Engine::Button* LevelIndex::OfferedButton() const {
    for (const auto& ref : buttons_) {
        const Engine::Button* b = ref.Get();
        if (b != nullptr && b->GetSceneObject().ActiveInHierarchy() && b->Enabled() &&
            b->Interactable()) {
            return b;
        }
    }
    return nullptr;
}

const Box& WorldBoxOf(LevelIndex::Piece& piece, const Engine::BoxCollider& box) {
    const std::uint64_t stamp = box.GetTransform().ChangeStamp();
    if (piece.boundsStamp != stamp || piece.boundsCenter != box.Center() ||
        piece.boundsSize != box.Size()) {
        piece.bounds = WorldBox(box);
        piece.boundsStamp = stamp;
        piece.boundsCenter = box.Center();
        piece.boundsSize = box.Size();
    }
    return piece.bounds;
}

void ReadAhead(LevelIndex& level, glm::vec3 at, float halfWidth, LevelAhead& view) {
    const int obstacle = level.Obstacle();
    const int wall = level.Wall();
    const float room = halfWidth + kMargin;
    view.blocked.clear();
    view.left = -1e9f;
    view.right = 1e9f;
    view.coin.reset();
    view.coins.clear();
    view.pad.reset();
    view.pose.reset();
    std::optional<Box> pad;
    float padAhead = kCoinAhead;
    for (LevelIndex::Piece& piece : level.Pieces()) {
        const Engine::SceneObject* o = piece.object.Get();
        if (o == nullptr || !o->ActiveInHierarchy()) {
            continue;
        }
        if (const auto* coin = piece.coin.Get(); coin && coin->Enabled()) {
            const glm::vec3 p = o->GetTransform().Position();
            const float ahead = p.z - at.z;
            if (ahead > 0.5f && ahead < kCoinAhead) {
                // Nearest first; the scene's order breaks ties, so each run chooses alike.
                const LevelAhead::Wish wish{p.x, ahead};
                view.coins.insert(std::upper_bound(view.coins.begin(), view.coins.end(), wish,
                                                   [](const auto& a, const auto& b) {
                                                       return a.ahead < b.ahead;
                                                   }),
                                  wish);
                view.coin = view.coins.front();
            }
            continue;
        }
        if (auto* point = piece.pose.Get()) {
            // The next point the character has not reached yet.
            const float ahead = o->GetTransform().Position().z - at.z;
            if (point->Enabled() && ahead > 0 && (!view.pose || ahead < view.pose->ahead)) {
                view.pose = LevelAhead::Pose{point, point->BestPose(), ahead};
            }
        }
        const auto* box = piece.box.Get();
        if (box == nullptr || !box->Enabled()) {
            continue;
        }
        if (piece.deadZone || (o->Layer() == wall && !box->IsTrigger())) {
            // A dead zone or a wall beside the track: the corridor ends at its inner edge.
            const Box& b = WorldBoxOf(piece, *box);
            if (b.hi.z < at.z - 1.0f || b.lo.z > at.z + kLookAhead) {
                continue;
            }
            if ((b.lo.x + b.hi.x) * 0.5f < 0) {
                view.left = std::max(view.left, b.hi.x + room);
            } else {
                view.right = std::min(view.right, b.lo.x - room);
            }
            continue;
        }
        if (const auto* relay = piece.pad.Get();
            relay && relay->Enabled() && box->IsTrigger() && !relay->Fired()) {
            const Box& b = WorldBoxOf(piece, *box);
            const float ahead = b.lo.z - at.z;
            if (ahead > 0.5f && ahead < padAhead) {
                padAhead = ahead;
                pad = b;
            }
            continue;
        }
        if (o->Layer() != obstacle || box->IsTrigger()) {
            continue;
        }
        Box b = WorldBoxOf(piece, *box);
        if (b.hi.z < at.z - 1.0f || b.lo.z > at.z + kLookAhead) {
            continue;
        }
        if (const auto* swing = piece.swing.Get()) {
            // Anywhere along its swing: from where it is back to its start, and out either way.
            const float offset = o->GetTransform().Position().x - swing->StartPosition().x;
            const float reach = std::abs(swing->Direction().x);
            b.lo.x -= offset + reach;
            b.hi.x -= offset - reach;
        }
        view.blocked.push_back({b.lo.x - room, b.hi.x + room, b.lo.z - at.z});
    }
    if (pad && (pad->lo.x > view.left || pad->hi.x < view.right)) {
        // Its middle, kept inside the corridor.
        const float x = std::clamp((pad->lo.x + pad->hi.x) * 0.5f, std::min(view.left, view.right),
                                   std::max(view.left, view.right));
        view.pad = LevelAhead::Wish{x, padAhead};
    }
}

} // namespace Runner
