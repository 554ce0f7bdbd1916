#include "engine/ui/Canvas.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    Canvas, "UI.Canvas",
    "The root of an interface drawn over the screen; a higher sort order draws on top.")

void Canvas::Reflect(Fields<Canvas>& f) {
    f.Field("_sortOrder", &Canvas::_sortOrder);
}

void Canvas::OnCreate() {
    // Its rectangle may have been laid out before this component was there to say that it
    // covers the screen.
    if (auto* rect = GetComponent<RectTransform>()) {
        rect->Layout();
    }
    if (UISystem* ui = UISystem::Current()) {
        ui->AddCanvas(*this);
    }
}

void Canvas::OnDestroy() {
    if (UISystem* ui = UISystem::Current()) {
        ui->RemoveCanvas(*this);
    }
}

} // namespace Engine
