/*
 * Turns a pointer release into calls of operations found by name on other components. The codec
 * reads each binding from JSON and hands its target to the read context as a deferred reference,
 * which fills the call in later. A release over the button leads to Click, which resolves each
 * target and operation at that moment.
 */
#include "engine/ui/Button.h"

#include "engine/core/Log.h"
#include "engine/scene/Binding.h"

#include <fmt/format.h>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Button, "UI.Button",
                          "A control that calls its bindings, in order, when it is clicked.")

namespace {
// Looks the type up by the component's dynamic type, so operations of a derived class are found.
// Null means either an unregistered type or an unknown name.
const std::function<void(Component&)>* OperationOf(const Component& c, std::string_view name) {
    const TypeInfo* info = TypeRegistry::Find(typeid(c));
    return info ? info->FindOperation(name) : nullptr;
}
} // namespace

void FieldCodec<ButtonCall>::Read(ButtonCall& call, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ThrowWrongType("an object with \"target\" and \"operation\"", j);
    }
    // The pointer is moved to the target while that part is handled, then put back from this copy
    // for the caller.
    const std::string base = ctx.pointer;
    call.operation = ReadBindingOperation(j, ctx, {"target", "operation"}, "button binding");
    // A binding without a target is accepted; Click then warns about it and goes on.
    if (!j.contains("target") || j["target"].is_null()) {
        call.target.Reset();
        return;
    }
    if (!j["target"].is_string()) {
        ctx.pointer = base + "/target";
        ThrowWrongType("a path to an object, or null", j["target"]);
    }
    WrittenRef path = SplitRefPath(j["target"].get<std::string>());
    ctx.pointer = base + "/target";
    // The callback keeps the address of call.target, so the ButtonCall must stay at the same place
    // in memory until it has run.
    ctx.DeferRef(path.object, [target = &call.target, type = std::move(path.type),
                               operation = call.operation](SceneObject* object) {
        *target = Ref<Component>(&BindingTarget(*object, type, operation, false));
    });
    ctx.pointer = base;
}

Json FieldCodec<ButtonCall>::Write(const ButtonCall& call, WriteContext& ctx) {
    return Json{{"target", FieldCodec<Ref<Component>>::Write(call.target, ctx)},
                {"operation", call.operation}};
}

void FieldCodec<ButtonCall>::Copy(const ButtonCall& from, ButtonCall& to, CopyContext& ctx) {
    FieldCodec<Ref<Component>>::Copy(from.target, to.target, ctx);
    to.operation = from.operation;
}

void Button::Reflect(Fields<Button>& f) {
    // AddOnClick does not check the limit of 64 declared here.
    f.Field("_onClick", &Button::_onClick)
        .Items(0, 64)
        .Field("_interactable", &Button::_interactable);
    f.Operation("Click", &Button::Click);
}

void Button::Click() {
    for (const ButtonCall& call : _onClick) {
        Component* target = call.target.Get();
        // A dead or empty target skips just this binding; the ones after it still run.
        if (target == nullptr) {
            Log::Warning(fmt::format("Button {}: the target of '{}' is gone",
                                     GetSceneObject().Name(), call.operation),
                         &GetSceneObject());
            continue;
        }
        if (const auto* op = OperationOf(*target, call.operation)) {
            (*op)(*target);
        } else {
            Log::Error(fmt::format("Button {}: {} has no operation '{}'", GetSceneObject().Name(),
                                   target->TypeName(), call.operation),
                       &GetSceneObject());
        }
    }
}

// Does nothing, but handling pointer-down is what makes the button the receiver of the press, and
// so of its release.
void Button::OnPointerDown(const PointerEventData&) {}

void Button::OnPointerUp(const PointerEventData& eventData) {
    // Tested at release, so a button disabled during the press does not click. Click itself makes
    // no such test.
    if (!_interactable || !IsActiveAndEnabled()) {
        return;
    }
    // Clicked only when the pointer comes up over the button (or something on it).
    for (SceneObject* o = eventData.hit; o != nullptr; o = o->Parent()) {
        if (o == &GetSceneObject()) {
            Click();
            return;
        }
    }
}

} // namespace Engine
