#include "engine/ui/Button.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Button, "UI.Button",
                          "A control that calls its bindings, in order, when it is clicked.")

namespace {
const std::function<void(Component&)>* OperationOf(const Component& c, std::string_view name) {
    const TypeInfo* info = TypeRegistry::Find(typeid(c));
    return info ? info->FindOperation(name) : nullptr;
}
} // namespace

void FieldCodec<ButtonCall>::Read(ButtonCall& call, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ThrowWrongType("an object with \"target\" and \"operation\"", j);
    }
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "target" && it.key() != "operation") {
            ctx.pointer = base + "/" + it.key();
            throw FieldError("unknown member of a button binding");
        }
    }
    if (!j.contains("operation") || !j["operation"].is_string()) {
        ctx.pointer = j.contains("operation") ? base + "/operation" : base;
        throw FieldError("a button binding needs an \"operation\" name");
    }
    call.operation = j["operation"].get<std::string>();
    if (!j.contains("target") || j["target"].is_null()) {
        call.target.Reset();
        return;
    }
    if (!j["target"].is_string()) {
        ctx.pointer = base + "/target";
        ThrowWrongType("a path to an object, or null", j["target"]);
    }
    std::string path = j["target"].get<std::string>();
    std::string typeName;
    if (const auto at = path.find('@'); at != std::string::npos) {
        typeName = path.substr(at + 1);
        path.resize(at);
    }
    ctx.pointer = base + "/target";
    ctx.DeferRef(
        path, [target = &call.target, typeName, operation = call.operation](SceneObject* object) {
            for (const auto& c : object->Components()) {
                const bool typeMatches = typeName.empty() || c->TypeName() == typeName;
                if (typeMatches && OperationOf(*c, operation) != nullptr) {
                    *target = Ref<Component>(c.get());
                    return;
                }
            }
            if (typeName.empty()) {
                throw FieldError(fmt::format("object '{}' has no component with an operation '{}'",
                                             object->Name(), operation));
            }
            throw FieldError(fmt::format("object '{}' has no {} with an operation '{}'",
                                         object->Name(), typeName, operation));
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
    f.Field("_onClick", &Button::_onClick)
        .Items(0, 64)
        .Field("_interactable", &Button::_interactable);
    f.Operation("Click", &Button::Click);
}

void Button::Click() {
    for (const ButtonCall& call : _onClick) {
        Component* target = call.target.Get();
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

void Button::OnPointerDown(const PointerEventData&) {}

void Button::OnPointerUp(const PointerEventData& eventData) {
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
