#pragma once

#include "engine/scene/TypeRegistry.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

class Component;
class SceneObject;

// What a button's and a relay's bindings share: a target written as a reference path and
// an operation called on it by name.

// Refuses members of `j` not in `members` and returns its "operation" name; `what` names
// the binding in the errors ("button binding").
std::string ReadBindingOperation(const Json& j, ReadContext& ctx,
                                 std::initializer_list<std::string_view> members,
                                 std::string_view what);

// The first component of `object`, of the registered `type` when one is given, that offers
// `operation` (also as an operation with an argument when `withArgument`); a scene error
// naming the object when there is none.
Component& BindingTarget(SceneObject& object, const std::string& type, const std::string& operation,
                         bool withArgument);

} // namespace Engine
