#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <string>
#include <vector>

namespace Engine {

// One thing a relay does: an operation, called by name, of a component, with the argument
// the operation takes. In files: {"target": "Path", "operation": "Name", "argument": 3};
// "Path@Type.Name" names the type. The operation must exist, the target must have it and
// the argument must be of the kind it takes (none, an integer, a number or a text), or the
// scene is refused when it loads.
struct RelayCall {
    Ref<Component> target;
    std::string operation;
    bool hasArgument = false;
    OperationArg argument;
};

template <> struct FieldCodec<RelayCall> {
    static void Read(RelayCall& call, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "binding {target, operation, argument}"; }
    static Json Schema() {
        return {{"type", "object"},
                {"properties",
                 {{"target", {{"type", "string"}}},
                  {"operation", {{"$ref", "#/definitions/operation"}}},
                  {"argument", {{"type", {"number", "string"}}}}}},
                {"required", {"target", "operation"}},
                {"additionalProperties", false}};
    }
    static Json Write(const RelayCall& call, WriteContext& ctx);
    static void Copy(const RelayCall& from, RelayCall& to, CopyContext& ctx);
};

// Calls its bindings in order when a collider with the given tag enters the trigger of its
// object (a pad that starts a jump, a zone that shocks, a gate that zooms). With `_once`
// it does so the first time only; a restart reloads the scene, which arms it again.
class TriggerRelay : public Component {
public:
    const std::vector<RelayCall>& OnEnter() const { return _onEnter; }
    bool Fired() const { return _fired; }

    // Calls every binding, whoever entered.
    void Fire();

    void OnTriggerEnter(Collider& other) override;

    static void Reflect(Fields<TriggerRelay>& f);

private:
    std::string _tag = "Player";
    bool _once = true;
    std::vector<RelayCall> _onEnter;
    bool _fired = false;
};

} // namespace Engine
