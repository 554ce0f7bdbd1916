#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/PointerHandlers.h"

#include <string>
#include <vector>

namespace Engine {

// One thing a button does when clicked: an operation, called by name, of a component.
// In files: {"target": "Path/To/Object", "operation": "Name"}; the target is the first
// component of that object with such an operation, or "Path@Type.Name" names the type.
// A binding to an operation the component does not have is refused when the scene loads.
struct ButtonCall {
    Ref<Component> target;
    std::string operation;
};

template <> struct FieldCodec<ButtonCall> {
    static void Read(ButtonCall& call, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "binding {target, operation}"; }
    static Json Schema() {
        return {{"type", "object"},
                {"properties",
                 {{"target", {{"type", {"string", "null"}}}},
                  {"operation", {{"$ref", "#/definitions/operation"}}}}},
                {"required", {"operation"}},
                {"additionalProperties", false}};
    }
    static Json Write(const ButtonCall& call, WriteContext& ctx);
    static void Copy(const ButtonCall& from, ButtonCall& to, CopyContext& ctx);
};

// A control that is clicked when a pointer goes down on it and comes up over it again.
// It takes presses through a graphic of its element (an image); a click calls its
// bindings in order.
class Button : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    const std::vector<ButtonCall>& OnClick() const { return _onClick; }
    void AddOnClick(ButtonCall call) { _onClick.push_back(std::move(call)); }

    // Calls every binding, whatever the pointer did.
    void Click();

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;

    static void Reflect(Fields<Button>& f);

private:
    std::vector<ButtonCall> _onClick;
    bool _interactable = true;
};

} // namespace Engine
