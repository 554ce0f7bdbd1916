/*
 * Checks the JSON of a binding and finds the component that its named operation is called on.
 * ReadBindingOperation validates the members and hands back the operation name, which
 * BindingTarget can then look up among an object's components. Both fail by throwing FieldError,
 * and the first also moves ctx.pointer to the offending place before it throws.
 */
#include "engine/scene/Binding.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <fmt/format.h>

namespace Engine {

std::string ReadBindingOperation(const Json& j, ReadContext& ctx,
                                 std::initializer_list<std::string_view> members,
                                 std::string_view what) {
    const std::string base = ctx.pointer;
    // `j` has to be a JSON object, since key() throws on array elements. The pointer moves only
    // right before a throw, so a successful read leaves it as it was.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(members.begin(), members.end(), it.key()) == members.end()) {
            ctx.pointer = base + "/" + it.key();
            throw FieldError(fmt::format("unknown member of a {}", what));
        }
    }
    if (!j.contains("operation") || !j["operation"].is_string()) {
        // A missing name has no value to point at, so the error falls on the binding itself.
        ctx.pointer = j.contains("operation") ? base + "/operation" : base;
        throw FieldError(fmt::format("a {} needs an \"operation\" name", what));
    }
    return j["operation"].get<std::string>();
}

Component& BindingTarget(SceneObject& object, const std::string& type, const std::string& operation,
                         bool withArgument) {
    for (const auto& c : object.Components()) {
        Component& component = *c;
        const TypeInfo* info = TypeRegistry::Find(typeid(component));
        const bool typeMatches = type.empty() || component.TypeName() == type;
        // Components whose type is not registered are passed over, and the first match in
        // component order wins.
        if (typeMatches && info != nullptr &&
            (info->FindOperation(operation) ||
             (withArgument && info->FindArgOperation(operation)))) {
            return component;
        }
    }
    throw FieldError(fmt::format("object '{}' has no {} with an operation '{}'", object.Name(),
                                 type.empty() ? "component" : type, operation));
}

} // namespace Engine
