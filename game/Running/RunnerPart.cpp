#include "game/Running/RunnerPart.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(
    RunnerPart, "Running.RunnerPart",
    "On a body part with a collider: reports its contacts with the given layers to the runner.")

void RunnerPart::Reflect(Engine::Fields<RunnerPart>& f) {
    f.Field("_runner", &RunnerPart::_runner).Field("_layers", &RunnerPart::_layers);
}

void RunnerPart::OnContactBegin(const Engine::ContactReport& contact) {
    Runner* runner = _runner.Get();
    if (runner != nullptr && _layers.Contains(contact.otherLayer)) {
        runner->PartCollisionEnter(GetSceneObject(), contact);
    }
}

void RunnerPart::OnContactEnd(const Engine::ContactReport& contact) {
    // Not filtered by layer: the other party may be gone, and ending a contact that never
    // added a block changes nothing.
    if (Runner* runner = _runner.Get()) {
        runner->PartCollisionExit(GetSceneObject(), contact);
    }
}

} // namespace Running
