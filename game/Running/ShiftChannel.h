#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactReport.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace Running {

// The corridor in world x inside which the character may be shifted sideways. Contacts of
// the character's body parts with obstacles at their sides add blocks that narrow it; the
// end of a contact takes its block away again.
class ShiftChannel : public Engine::Component {
public:
    // One side contact: which body part touched which obstacle, and where the obstacle's
    // near edge is. Two blocks are equal when they have the same body part and the same
    // obstacle (references that no longer name a live object are equal to each other).
    class Block {
    public:
        Block() = default;
        Block(Engine::SceneObject& source, const Engine::ContactReport& collision);
        virtual ~Block() = default;
        Block(const Block&) = default;
        Block& operator=(const Block&) = default;

        virtual bool Equals(const Block& other) const;
        static bool Equals(const Block& a, const Block& b);
        // Compares like Equals; it does not test identity.
        static bool ReferenceEquals(const Block& a, const Block& b);
        bool operator==(const Block& other) const { return Equals(other); }
        // Identity of the two block objects.
        bool IsSameObject(const Block& other) const { return this == &other; }
        std::int32_t GetHashCode() const;

        Engine::Ref<Engine::SceneObject> Source;
        Engine::Ref<Engine::SceneObject> Blocker;
        float XPos = 0;
        bool Right = false;
    };
    using BlockPtr = std::shared_ptr<Block>;

    // The block the contact added, or none (a contact without points adds none).
    BlockPtr AddBlock(Engine::SceneObject& source, const Engine::ContactReport& collision);
    void RemoveBlock(Engine::SceneObject& source, const Engine::ContactReport& collision);
    // Takes out that very block (not one equal to it), if it is still there.
    void RemoveAddedBlock(const BlockPtr& block);
    void RemoveObjectBlocks(Engine::SceneObject& source);
    void ClearBlocks();
    // `pos` with x clamped into the corridor.
    glm::vec3 Adjust(glm::vec3 pos) const;

    float LogRadius() const { return _logRadius; }
    float LeftBorder() const { return _leftBorder; }
    float RightBorder() const { return _rightBorder; }
    const std::vector<BlockPtr>& LeftBlocks() const { return _leftBlocks; }
    const std::vector<BlockPtr>& RightBlocks() const { return _rightBlocks; }
    const BlockPtr& LeftActive() const { return _leftActive; }
    const BlockPtr& RightActive() const { return _rightActive; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Engine::Fields<ShiftChannel>& f);

private:
    // False until the creation call (late for an object that starts inactive) has set up
    // the sentinels that every border is measured from.
    bool HasCorridor() const { return _leftActive != nullptr && _rightActive != nullptr; }
    void DrawDebug();
    void AddRight(const BlockPtr& block);
    void AddLeft(const BlockPtr& block);
    void RemoveRight(const Block& block);
    void RemoveLeft(const Block& block);
    void ElectRight();
    void ElectLeft();

    float _logRadius = 0.5f;
    float _maxShift = 15.0f;
    std::vector<BlockPtr> _leftBlocks;
    std::vector<BlockPtr> _rightBlocks;
    float _leftBorder = 0;
    float _rightBorder = 0;
    BlockPtr _leftActive;
    BlockPtr _rightActive;
};

} // namespace Running
