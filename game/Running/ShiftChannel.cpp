#include "game/Running/ShiftChannel.h"

#include "engine/core/Transform.h"
#include "engine/render/DebugDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Running {

ENGINE_REGISTER_COMPONENT(
    ShiftChannel, "Running.ShiftChannel",
    "The sideways corridor the character may shift within; side contacts narrow it.")

void ShiftChannel::Reflect(Engine::Fields<ShiftChannel>& f) {
    f.Field("_logRadius", &ShiftChannel::_logRadius).Field("_maxShift", &ShiftChannel::_maxShift);
}

// ---- Block ----

namespace {

// Below this share of the normals' sum, a contact's normal says nothing about its side.
constexpr float kSidewaysShare = 0.1f;

// Whether the contact lies on the +x side of the body part when its normal cannot say: a
// body flatter than its overlap with a wall parts from it fastest up or down, so the normal
// is vertical however deep the wall reaches into it. The contact points lie where the two
// overlap; failing that, the other party's place decides.
bool OtherLiesRight(const Engine::SceneObject& source, const Engine::ContactReport& collision) {
    const float x = source.GetTransform().Position().x;
    float mean = 0;
    for (const Engine::ContactPoint& p : collision.points) {
        mean += p.point.x;
    }
    mean /= static_cast<float>(collision.points.size());
    if (mean != x) {
        return mean > x;
    }
    return collision.other != nullptr && collision.other->GetTransform().Position().x > x;
}

} // namespace

ShiftChannel::Block::Block(Engine::SceneObject& source, const Engine::ContactReport& collision)
    : Source(source), Blocker(collision.other) {
    if (collision.points.empty()) {
        return;
    }
    glm::vec3 n(0.0f);
    for (const Engine::ContactPoint& p : collision.points) {
        n += p.normal;
    }
    // With a sideways normal, the block is on the right exactly when the normal points to -x
    // (the angle between it and +x is above 90 degrees), and the separation, measured along
    // it, takes each point out to the obstacle's face. Without one, the separation is
    // measured up, down or along the track and says nothing about the face's x.
    const bool sideways = std::abs(n.x) >= kSidewaysShare * glm::length(n) && n.x != 0;
    Right = sideways ? n.x < 0 : OtherLiesRight(source, collision);
    const float sign = Right ? 1.0f : -1.0f;
    XPos = Right ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    for (const Engine::ContactPoint& p : collision.points) {
        const float v = sideways ? p.point.x + sign * p.separation : p.point.x;
        XPos = Right ? std::min(XPos, v) : std::max(XPos, v);
    }
}

bool ShiftChannel::Block::Equals(const Block& other) const {
    return Source == other.Source && Blocker == other.Blocker;
}

bool ShiftChannel::Block::Equals(const Block& a, const Block& b) {
    return a.Equals(b);
}

bool ShiftChannel::Block::ReferenceEquals(const Block& a, const Block& b) {
    return a.Equals(b);
}

std::int32_t ShiftChannel::Block::GetHashCode() const {
    // Consistent with Equals: a reference that names no live object hashes as 0.
    auto hash = [](const Engine::Ref<Engine::SceneObject>& r) -> std::uint32_t {
        const Engine::SceneObject* o = r.Get();
        if (o == nullptr) {
            return 0;
        }
        const std::uint64_t id = o->InstanceId();
        return static_cast<std::uint32_t>(id ^ (id >> 32)) * 2654435761u;
    };
    return static_cast<std::int32_t>(hash(Source) + hash(Blocker));
}

// ---- channel ----

void ShiftChannel::OnCreate() {
    ClearBlocks();
}

void ShiftChannel::OnEnable() {
    Engine::DebugDraw::Requests.Subscribe<&ShiftChannel::DrawDebug>(this);
}

void ShiftChannel::OnDisable() {
    Engine::DebugDraw::Requests.Unsubscribe<&ShiftChannel::DrawDebug>(this);
}

// A slanted mark at each border (left red, right blue) and at the edge of every left block
// (yellow), at the channel's height and depth.
void ShiftChannel::DrawDebug() {
    const glm::vec3 p = GetTransform().Position();
    auto mark = [&](float x, Engine::Color color) {
        Engine::DebugDraw::Line({x, p.y, p.z}, {x, p.y + 0.5f, p.z + 1.0f}, color);
    };
    mark(_leftBorder, {1, 0, 0, 1});
    mark(_rightBorder, {0, 0, 1, 1});
    for (const BlockPtr& b : _leftBlocks) {
        mark(b->XPos, {1, 0.92f, 0.016f, 1});
    }
}

void ShiftChannel::ClearBlocks() {
    _leftBlocks.clear();
    _leftBorder = -_maxShift;
    auto left = std::make_shared<Block>();
    left->Right = false;
    left->XPos = _leftBorder - _logRadius;
    _leftActive = left;
    _leftBlocks.push_back(left);

    _rightBlocks.clear();
    _rightBorder = _maxShift;
    auto right = std::make_shared<Block>();
    right->Right = true;
    right->XPos = _rightBorder + _logRadius;
    _rightActive = right;
    _rightBlocks.push_back(right);
}

ShiftChannel::BlockPtr ShiftChannel::AddBlock(Engine::SceneObject& source,
                                              const Engine::ContactReport& collision) {
    if (collision.points.empty()) {
        return nullptr; // no side and no edge to take a block from
    }
    if (!HasCorridor()) {
        return nullptr; // its creation would clear the block again
    }
    auto block = std::make_shared<Block>(source, collision);
    if (block->Right) {
        AddRight(block);
    } else {
        AddLeft(block);
    }
    return block;
}

void ShiftChannel::RemoveAddedBlock(const BlockPtr& block) {
    if (block == nullptr || !HasCorridor()) {
        return;
    }
    std::vector<BlockPtr>& list = block->Right ? _rightBlocks : _leftBlocks;
    const auto found = std::find(list.begin(), list.end(), block);
    if (found == list.end()) {
        return; // cleared or removed by its part meanwhile
    }
    list.erase(found);
    if (block == _rightActive) {
        ElectRight();
    }
    if (block == _leftActive) {
        ElectLeft();
    }
}

void ShiftChannel::AddRight(const BlockPtr& block) {
    _rightBlocks.push_back(block);
    if (_rightActive->XPos > block->XPos) {
        _rightActive = block;
        _rightBorder = block->XPos - _logRadius;
    }
    Engine::Transform& t = GetTransform();
    glm::vec3 p = t.Position();
    if (p.x > _rightBorder) {
        p.x = _rightBorder;
        t.SetPosition(p);
    }
}

void ShiftChannel::AddLeft(const BlockPtr& block) {
    _leftBlocks.push_back(block);
    if (block->XPos > _leftActive->XPos) {
        _leftActive = block;
        _leftBorder = block->XPos + _logRadius;
    }
    Engine::Transform& t = GetTransform();
    glm::vec3 p = t.Position();
    if (p.x < _leftBorder) {
        p.x = _leftBorder;
        t.SetPosition(p);
    }
}

void ShiftChannel::RemoveBlock(Engine::SceneObject& source,
                               const Engine::ContactReport& collision) {
    if (!HasCorridor()) {
        return;
    }
    Block probe;
    probe.Source = source;
    probe.Blocker = collision.other;
    RemoveRight(probe);
    RemoveLeft(probe);
}

void ShiftChannel::RemoveObjectBlocks(Engine::SceneObject& source) {
    const Engine::Ref<Engine::SceneObject> ref(source);
    std::vector<BlockPtr> right;
    for (const BlockPtr& b : _rightBlocks) {
        if (b->Source == ref) {
            right.push_back(b);
        }
    }
    for (const BlockPtr& b : right) {
        RemoveRight(*b);
    }
    std::vector<BlockPtr> left;
    for (const BlockPtr& b : _leftBlocks) {
        if (b->Source == ref) {
            left.push_back(b);
        }
    }
    for (const BlockPtr& b : left) {
        RemoveLeft(*b);
    }
}

void ShiftChannel::RemoveRight(const Block& block) {
    const auto found = std::find_if(_rightBlocks.begin(), _rightBlocks.end(),
                                    [&](const BlockPtr& b) { return b->Equals(block); });
    if (found != _rightBlocks.end()) {
        const BlockPtr taken = *found;
        _rightBlocks.erase(
            std::find_if(_rightBlocks.begin(), _rightBlocks.end(),
                         [&](const BlockPtr& b) { return b->IsSameObject(*taken); }));
    }
    if (block.Equals(*_rightActive)) {
        ElectRight();
    }
}

void ShiftChannel::ElectRight() {
    // The innermost block; on a tie the first in list order.
    float minimum = std::numeric_limits<float>::max();
    for (const BlockPtr& b : _rightBlocks) {
        if (b->XPos < minimum) {
            minimum = b->XPos;
            _rightActive = b;
        }
    }
    _rightBorder = _rightActive->XPos - _logRadius;
}

void ShiftChannel::RemoveLeft(const Block& block) {
    const auto found = std::find_if(_leftBlocks.begin(), _leftBlocks.end(),
                                    [&](const BlockPtr& b) { return b->Equals(block); });
    if (found != _leftBlocks.end()) {
        const BlockPtr taken = *found;
        _leftBlocks.erase(std::find_if(_leftBlocks.begin(), _leftBlocks.end(),
                                       [&](const BlockPtr& b) { return b->IsSameObject(*taken); }));
    }
    if (block.Equals(*_leftActive)) {
        ElectLeft();
    }
}

void ShiftChannel::ElectLeft() {
    float maximum = -std::numeric_limits<float>::max();
    for (const BlockPtr& b : _leftBlocks) {
        if (b->XPos > maximum) {
            maximum = b->XPos;
            _leftActive = b;
        }
    }
    _leftBorder = _leftActive->XPos + _logRadius;
}

glm::vec3 ShiftChannel::Adjust(glm::vec3 pos) const {
    if (pos.x < _leftBorder) {
        pos.x = _leftBorder;
    } else if (pos.x > _rightBorder) {
        pos.x = _rightBorder;
    }
    return pos;
}

} // namespace Running
