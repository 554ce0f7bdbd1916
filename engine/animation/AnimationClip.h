#pragma once

#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Project;

// One clip of a legacy animation: a length, curves that key properties of the animated
// object or of objects below it, and events that call an operation by name at a time of
// the clip. Curves interpolate linearly between keys and hold their first and last keys'
// values outside them.
//
// In files (a clip file under the content folder, or inline in a scene):
//   {"name": "Fly", "length": 0.5,
//    "curves": [{"path": "Coin", "property": "anchorMin",
//                "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [1, 1]}]}],
//    "events": [{"time": 0.5, "operation": "AddMoney"}]}
// A key without a value stands for the value the property had when the clip began; a
// curve marked "relative" adds its keys to that value.
struct AnimationClip {
    enum class Property {
        Position,         // the transform's local position (3 numbers)
        Scale,            // the transform's local scale (3)
        AnchorMin,        // a rectangle's lower-left anchor (2)
        AnchorMax,        // its upper-right anchor (2)
        OffsetMin,        // its lower-left corner from the lower-left anchor (2)
        OffsetMax,        // its upper-right corner from the upper-right anchor (2)
        AnchoredPosition, // its pivot from the anchors' reference point (2)
        Alpha,            // the alpha of the object's graphic, an image or a label (1)
    };
    struct Key {
        float time = 0;
        glm::vec3 value{0};     // the first Components() numbers are used
        bool fromStart = false; // no value: the property as it stood when the clip began
    };
    struct Curve {
        std::string path; // below the animated object; "" is the object itself
        Property property = Property::Position;
        bool relative = false;
        std::vector<Key> keys; // in time order

        int Components() const;
        // The value at `time`, given the property's value when the clip began.
        glm::vec3 Evaluate(float time, glm::vec3 start) const;
    };
    struct Event {
        float time = 0;
        std::string operation;
    };

    std::string name;
    float length = 1;
    std::vector<Curve> curves;
    std::vector<Event> events; // in time order

    // Reads a clip; throws ClipFormatError naming the member (as a JSON pointer below `j`).
    static AnimationClip FromJson(const Json& j, std::string defaultName);
    Json ToJson() const;
};

std::string_view PropertyName(AnimationClip::Property property);

// A fault in a clip's JSON, at `pointer` below the clip's own value.
class ClipFormatError : public FieldError {
public:
    ClipFormatError(std::string pointer, const std::string& reason)
        : FieldError(reason), pointer_(std::move(pointer)) {}
    const std::string& Pointer() const { return pointer_; }

private:
    std::string pointer_;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// The runtime's clip files, by path; each is read once and shared (clips never change).
// Emptied when a runtime starts and ends.
struct ClipAssets {
    // The clip in the file `relative` (inside the content folder), named after the file
    // unless it names itself. A missing file throws FieldError; a fault inside the file
    // throws a ContentException with the clip file's line and column.
    static ClipPtr Load(const Project& project, const std::string& relative);
    // The path a loaded clip was read from, or "" for an inline clip.
    static std::string PathOf(const AnimationClip& clip);
    static void Clear();
};

// In files a clip is the path of a clip file (shared) or an inline clip object.
template <> struct FieldCodec<ClipPtr> {
    static void Read(ClipPtr& clip, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "clip file path or inline clip"; }
    static Json Schema() { return {{"type", {"string", "object"}}}; }
    static Json Write(const ClipPtr& clip, WriteContext& ctx);
    static void Copy(const ClipPtr& from, ClipPtr& to, CopyContext&) { to = from; }
};

} // namespace Engine
