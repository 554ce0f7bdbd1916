#pragma once

namespace HideSystem {

// An object that can be hidden, for example scenery that would stand between the camera
// and the character. `HideTrigger` calls it when the object enters its volume.
class IHideable {
public:
    virtual ~IHideable() = default;
    virtual void Hide() = 0;
};

} // namespace HideSystem
