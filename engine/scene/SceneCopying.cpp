/*
 * Copies a tree of objects in three passes that share lists of original and copy pairs: first the
 * objects with their transforms and settings, then components without their field values, then the
 * fields. Fields come last because a reference can only be redirected once the copy it should
 * point to exists. References within the tree move to the copies, and those that lead outside keep
 * their target.
 */
#include "engine/scene/SceneFiles.h"

#include "engine/core/Component.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <sstream>
#include <unordered_map>
namespace Engine::SceneFiles {

namespace {
// Records a parent before its children, depth first; CopyTree returns the copies in this order, so
// the copy of the root is first.
void CopyObjects(const SceneObject& original, Scene& scene, Transform* parent,
                 std::vector<std::pair<const SceneObject*, SceneObject*>>& pairs) {
    auto owned = std::make_unique<SceneObject>(original.Name(), scene);
    SceneObject& copy = scene.Add(std::move(owned));
    copy.BeginBuilding();
    if (parent != nullptr) {
        copy.GetTransform().SetParent(parent, false);
    }
    const Transform& t = original.GetTransform();
    // Set after the parent, so these are the local values the copy ends up with under its new
    // parent.
    copy.GetTransform().SetLocal(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    copy.SetTag(original.Tag());
    copy.SetLayer(original.Layer());
    copy.SetActiveWhileBuilding(original.ActiveSelf());
    pairs.emplace_back(&original, &copy);
    for (const Transform* child : t.Children()) {
        CopyObjects(child->GetSceneObject(), scene, &copy.GetTransform(), pairs);
    }
}
} // namespace

std::vector<SceneObject*> CopyTree(const SceneObject& original, Scene& scene, Transform* parent) {
    std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
    CopyObjects(original, scene, parent, pairs);
    std::unordered_map<const SceneObject*, SceneObject*> map(pairs.begin(), pairs.end());
    CopyContext ctx;
    // An object outside the tree maps to itself, which the reference codec takes as the sign to
    // keep the reference. When Canvas/Panel is copied, a reference to Panel becomes one to its
    // copy, while one to Canvas stays.
    ctx.remap = [&map](SceneObject* o) -> SceneObject* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Components first, so that references between copies find their targets.
    std::vector<std::pair<const Component*, Component*>> comps;
    for (auto& [from, to] : pairs) {
        for (const auto& c : from->Components()) {
            const Component& component = *c;
            // typeid of a reference to a polymorphic object gives its actual class, which is what
            // the registry is asked for.
            const TypeInfo* info = TypeRegistry::Find(typeid(component));
            if (info == nullptr) {
                continue; // unregistered types (test doubles) are not copied
            }
            Component* made = info->add(*to);
            made->SetEnabled(c->Enabled());
            comps.emplace_back(c.get(), made);
        }
    }
    std::unordered_map<const Component*, Component*> componentMap(comps.begin(), comps.end());
    // Gives null for a component that was not copied, such as one of an unregistered type; the
    // codec then keeps the original reference.
    ctx.remapComponent = [&componentMap](const Component* c) -> Component* {
        auto it = componentMap.find(c);
        return it == componentMap.end() ? nullptr : it->second;
    };
    for (auto& [from, to] : comps) {
        // Not null here: comps holds only components whose type was found in the pass above.
        const TypeInfo* info = TypeRegistry::Find(typeid(*from));
        for (const FieldInfo& f : info->fields) {
            f.copy(info->selfConst(from), info->self(to), ctx);
        }
    }
    std::vector<SceneObject*> out;
    for (auto& p : pairs) {
        out.push_back(p.second);
    }
    return out;
}

} // namespace Engine::SceneFiles
