/*
 * Reads, writes, copies and fires the bindings that let a trigger call operations of other
 * components by name. Read does what it can at once, then defers two steps until objects can be
 * looked up: the first finds the target, the second checks the argument against the target's type.
 * Fire later looks each operation up again by the target's type and calls it with the stored
 * argument. OnTriggerEnter guards Fire with the tag and the once flag, while a direct call of Fire
 * passes by both.
 */
#include "engine/physics/TriggerRelay.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Binding.h"

#include <fmt/format.h>

namespace Engine {

ENGINE_REGISTER_COMPONENT(TriggerRelay, "TriggerRelay",
                          "Calls operations of other components by name when a collider with its "
                          "tag enters its object's trigger.")

namespace {

// `typeid` on a polymorphic reference gives the object's own class, so operations are looked up on
// the derived component and not on Component. Callers must handle a null result.
const TypeInfo* InfoOf(const Component& c) {
    return TypeRegistry::Find(typeid(c));
}

// Whether some registered type has the operation, and with which argument.
bool AnyTypeHas(std::string_view operation) {
    // An early test for misspelt names, made before the target is known. Whether the target itself
    // has the operation is settled when its reference resolves.
    for (const TypeInfo* t : TypeRegistry::All()) {
        if (t->FindOperation(operation) || t->FindArgOperation(operation)) {
            return true;
        }
    }
    return false;
}

std::string_view KindOfJson(const Json& j) {
    // Integers come first because `is_number` is true for them as well.
    if (j.is_number_integer()) {
        return "an integer";
    }
    if (j.is_number()) {
        return "a number";
    }
    if (j.is_string()) {
        return "a text";
    }
    return "neither a number nor a text";
}

// Reads the argument for an operation that takes `kind`; false when `j` is not one.
bool ReadArgument(OperationArgKind kind, const Json& j, OperationArg& out) {
    // The kind is stored even when the value is then refused; Write later uses it to pick the
    // member to save.
    out.kind = kind;
    switch (kind) {
    case OperationArgKind::Int:
        // The value is read as 64 bits so the range can be tested before narrowing: 2147483647
        // passes, 2147483648 is refused, and so is 3.0, which JSON holds as a float.
        if (!j.is_number_integer() || j.get<std::int64_t>() < INT32_MIN ||
            j.get<std::int64_t>() > INT32_MAX) {
            return false;
        }
        out.i = static_cast<std::int32_t>(j.get<std::int64_t>());
        return true;
    case OperationArgKind::Float:
        // `is_number` also accepts integers, so a file may write 3 for a float argument.
        if (!j.is_number() || !std::isfinite(j.get<double>())) {
            return false;
        }
        out.f = j.get<float>();
        return true;
    case OperationArgKind::String:
        if (!j.is_string()) {
            return false;
        }
        out.s = j.get<std::string>();
        return true;
    }
    return false;
}

} // namespace

void FieldCodec<RelayCall>::Read(RelayCall& call, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ThrowWrongType("an object with \"target\", \"operation\" and maybe \"argument\"", j);
    }
    const std::string base = ctx.pointer;
    call.operation =
        ReadBindingOperation(j, ctx, {"target", "operation", "argument"}, "relay binding");
    // `ctx.pointer` is moved to the offending key before a throw, so the error can name it.
    if (!AnyTypeHas(call.operation)) {
        ctx.pointer = base + "/operation";
        throw FieldError(fmt::format("no component has an operation '{}'", call.operation));
    }
    // A key written as null still counts as an argument; ReadArgument then refuses it for every
    // kind.
    call.hasArgument = j.contains("argument");
    // Kept as written until the target's type tells which kind it must be.
    const Json argument = call.hasArgument ? j["argument"] : Json();
    if (!j.contains("target") || !j["target"].is_string()) {
        ctx.pointer = base + "/target";
        ThrowWrongType("a path to an object", j.contains("target") ? j["target"] : Json());
    }
    const WrittenRef path = SplitRefPath(j["target"].get<std::string>());
    ctx.pointer = base + "/target";
    // Both deferred steps hold `call` by reference, so it must stay at the same address until the
    // references resolve. The argument is captured by value and does not depend on `j` living that
    // long.
    ctx.DeferRef(path.object, [&call, type = path.type](SceneObject* object) {
        call.target = Ref<Component>(&BindingTarget(*object, type, call.operation, true));
    });
    // The argument is checked against the target found above (the references resolve in
    // the order they were read).
    ctx.pointer = call.hasArgument ? base + "/argument" : base;
    ctx.DeferRef(path.object, [&call, argument](SceneObject*) {
        const Component* target = call.target.Get();
        const TypeInfo* info = target ? InfoOf(*target) : nullptr;
        // Without a target or its type information there is nothing to check the argument against.
        if (info == nullptr) {
            return;
        }
        if (const ArgOperation* op = info->FindArgOperation(call.operation)) {
            if (!call.hasArgument) {
                throw FieldError(fmt::format("operation '{}' of {} takes {} as \"argument\"",
                                             call.operation, info->name,
                                             OperationArgKindName(op->kind)));
            }
            if (!ReadArgument(op->kind, argument, call.argument)) {
                throw FieldError(fmt::format("operation '{}' of {} takes {}, not {}",
                                             call.operation, info->name,
                                             OperationArgKindName(op->kind), KindOfJson(argument)));
            }
        } else if (call.hasArgument) {
            throw FieldError(
                fmt::format("operation '{}' of {} takes no argument", call.operation, info->name));
        }
    });
    ctx.pointer = base;
}

Json FieldCodec<RelayCall>::Write(const RelayCall& call, WriteContext& ctx) {
    Json j{{"target", FieldCodec<Ref<Component>>::Write(call.target, ctx)},
           {"operation", call.operation}};
    // The key is left out when there was no argument, so reading the result back gives the same
    // `hasArgument`.
    if (call.hasArgument) {
        switch (call.argument.kind) {
        case OperationArgKind::Int:
            j["argument"] = call.argument.i;
            break;
        case OperationArgKind::Float:
            j["argument"] = call.argument.f;
            break;
        case OperationArgKind::String:
            j["argument"] = call.argument.s;
            break;
        }
    }
    return j;
}

void FieldCodec<RelayCall>::Copy(const RelayCall& from, RelayCall& to, CopyContext& ctx) {
    // The reference goes through its own codec with the copy context; the other members are plain
    // values.
    FieldCodec<Ref<Component>>::Copy(from.target, to.target, ctx);
    to.operation = from.operation;
    to.hasArgument = from.hasArgument;
    to.argument = from.argument;
}

void TriggerRelay::Reflect(Fields<TriggerRelay>& f) {
    f.Field("_tag", &TriggerRelay::_tag)
        .Field("_once", &TriggerRelay::_once)
        .Field("_onEnter", &TriggerRelay::_onEnter)
        .Items(0, 64);
    // Registered as an operation, Fire can itself be named by a binding, so one relay can set off
    // another.
    f.Operation("Fire", &TriggerRelay::Fire);
}

void TriggerRelay::OnTriggerEnter(Collider& other) {
    if ((_once && _fired) || !other.GetSceneObject().CompareTag(_tag)) {
        return;
    }
    // Set before the calls, so that with `_once` an enter event raised by one of the operations is
    // turned away.
    _fired = true;
    Fire();
}

void TriggerRelay::Fire() {
    for (const RelayCall& call : _onEnter) {
        Component* target = call.target.Get();
        const TypeInfo* info = target ? InfoOf(*target) : nullptr;
        // The target is looked up at each firing because it may have gone since loading. One lost
        // target skips its own call and the rest still run.
        if (info == nullptr) {
            Log::Warning(fmt::format("TriggerRelay {}: the target of '{}' is gone",
                                     GetSceneObject().Name(), call.operation),
                         &GetSceneObject());
            continue;
        }
        if (const auto* op = info->FindOperation(call.operation)) {
            (*op)(*target);
        } else if (const ArgOperation* argOp = info->FindArgOperation(call.operation)) {
            argOp->call(*target, call.argument);
        }
    }
}

} // namespace Engine
