/*
 * Turns clip JSON into checked, immutable clips, evaluates their curves and writes them back. A
 * field holds either a string, which goes through ClipAssets::Load and its cache by path, or an
 * object, which is parsed on the spot; both end in FromJson, whose helpers report a fault by
 * throwing with a JSON pointer relative to the clip. The caller of FromJson then makes that
 * pointer useful: Load turns it into a line and column of the file, the codec appends it to its
 * own. Evaluation and playback rely on what parsing enforces: at least one key per curve, and keys
 * and events in time order.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentFile.h"
#include "engine/scene/FileReadLog.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/Project.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace Engine {

namespace {

struct PropertyEntry {
    AnimationClip::Property property;
    std::string_view name;
    int components;
};

// The one place that ties a property to its name in files and to how many numbers its keys hold;
// ReadCurve, PropertyName and Components all use it. EntryOf gives a property without a row the
// first one, so a new property needs its row here.
constexpr std::array<PropertyEntry, 8> kProperties{{
    {AnimationClip::Property::Position, "position", 3},
    {AnimationClip::Property::Scale, "scale", 3},
    {AnimationClip::Property::AnchorMin, "anchorMin", 2},
    {AnimationClip::Property::AnchorMax, "anchorMax", 2},
    {AnimationClip::Property::OffsetMin, "offsetMin", 2},
    {AnimationClip::Property::OffsetMax, "offsetMax", 2},
    {AnimationClip::Property::AnchoredPosition, "anchoredPosition", 2},
    {AnimationClip::Property::Alpha, "alpha", 1},
}};

const PropertyEntry& EntryOf(AnimationClip::Property property) {
    for (const PropertyEntry& e : kProperties) {
        if (e.property == property) {
            return e;
        }
    }
    return kProperties.front();
}

struct LoadedClip {
    ClipPtr clip;
    std::string relative; // as scene files name it, for writing a scene back
};
using ClipMap = std::map<std::string, LoadedClip, std::less<>>;

ClipMap& Clips() {
    // Never destroyed: runtimes end during static destruction in some tests.
    static auto* clips = new ClipMap();
    return *clips;
}

[[maybe_unused]] const bool kCache = RegisterRuntimeCache<&ClipAssets::Clear>();

// Since this never returns, the checks that call it need no else branch, and the code after them
// can take the member's type for granted.
[[noreturn]] void Fail(std::string pointer, const std::string& reason) {
    throw ClipFormatError(std::move(pointer), reason);
}

// An hour of animation, and lists no clip needs to exceed: a value beyond them is a fault
// that would otherwise cost the game its memory or its frames.
constexpr double kMaxSeconds = 3600;
constexpr size_t kMaxCurves = 256;
constexpr size_t kMaxKeys = 10000;
constexpr size_t kMaxEvents = 1000;

// Checked before reading, so a huge list costs nothing.
void CheckCount(const Json& list, size_t max, const std::string& pointer) {
    if (list.size() > max) {
        Fail(pointer,
             std::to_string(list.size()) + " items; the list holds at most " + std::to_string(max));
    }
}

float ReadTime(const Json& j, const std::string& pointer) {
    if (!j.is_number()) {
        Fail(pointer, "expected a number of seconds, got " + std::string(JsonTypeName(j)));
    }
    // Tested as a double, before narrowing to float, so the limits apply to the number as written.
    const double t = j.get<double>();
    if (!std::isfinite(t) || t < 0 || t > kMaxSeconds) {
        Fail(pointer, "expected a time from 0 to 3600 seconds, got " + j.dump());
    }
    return static_cast<float>(t);
}

void CheckMembers(const Json& j, const std::string& pointer,
                  std::initializer_list<std::string_view> known, std::string_view what) {
    if (!j.is_object()) {
        Fail(pointer,
             "expected " + std::string(what) + " object, got " + std::string(JsonTypeName(j)));
    }
    // Refusing unknown members catches a misspelt optional one: "lenght" would otherwise be
    // ignored and the clip would keep its default length of 1.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool found = false;
        for (std::string_view k : known) {
            found = found || it.key() == k;
        }
        if (!found) {
            Fail(pointer + "/" + it.key(), "unknown member of " + std::string(what));
        }
    }
}

glm::vec3 ReadValue(const Json& j, int components, const std::string& pointer) {
    glm::vec3 v{0};
    if (components == 1) {
        if (!j.is_number()) {
            Fail(pointer, "expected a number, got " + std::string(JsonTypeName(j)));
        }
        v.x = j.get<float>();
    } else {
        if (!j.is_array() || static_cast<int>(j.size()) != components) {
            Fail(pointer, "expected an array of " + std::to_string(components) + " numbers");
        }
        for (int i = 0; i < components; ++i) {
            const Json& n = j[static_cast<size_t>(i)];
            if (!n.is_number()) {
                Fail(pointer + "/" + std::to_string(i), "expected a number");
            }
            v[i] = n.get<float>();
        }
    }
    // This comes after the conversion, since a number such as 1e40 is finite as a double but does
    // not fit a float. Components beyond the property's count stay 0.
    for (int i = 0; i < components; ++i) {
        if (!std::isfinite(v[i])) {
            Fail(pointer, "the value must be a finite 32-bit number");
        }
    }
    return v;
}

AnimationClip::Curve ReadCurve(const Json& j, const std::string& pointer) {
    CheckMembers(j, pointer, {"path", "property", "relative", "keys"}, "a curve");
    AnimationClip::Curve curve;
    if (j.contains("path")) {
        if (!j["path"].is_string()) {
            Fail(pointer + "/path", "expected the path of an object below the animated one");
        }
        curve.path = j["path"].get<std::string>();
    }
    // The pointer names the member when it is there but wrong, and the enclosing object when it is
    // absent, since an absent member has no position in the file.
    if (!j.contains("property") || !j["property"].is_string()) {
        Fail(j.contains("property") ? pointer + "/property" : pointer,
             "a curve needs a \"property\": position, scale, anchorMin, anchorMax, offsetMin, "
             "offsetMax, anchoredPosition or alpha");
    }
    // The property has to be settled before the keys are read, because curve.Components() decides
    // whether a value is a bare number or an array of two or three.
    const std::string name = j["property"].get<std::string>();
    bool known = false;
    for (const PropertyEntry& e : kProperties) {
        if (e.name == name) {
            curve.property = e.property;
            known = true;
        }
    }
    if (!known) {
        Fail(pointer + "/property", "unknown property '" + name + "'");
    }
    if (j.contains("relative")) {
        if (!j["relative"].is_boolean()) {
            Fail(pointer + "/relative", "expected true or false");
        }
        curve.relative = j["relative"].get<bool>();
    }
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) {
        Fail(j.contains("keys") ? pointer + "/keys" : pointer,
             "a curve needs a \"keys\" array with at least one key");
    }
    const Json& keys = j["keys"];
    CheckCount(keys, kMaxKeys, pointer + "/keys");
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string p = pointer + "/keys/" + std::to_string(i);
        CheckMembers(keys[i], p, {"time", "value"}, "a key");
        if (!keys[i].contains("time")) {
            Fail(p, "a key needs a \"time\"");
        }
        AnimationClip::Key key;
        key.time = ReadTime(keys[i]["time"], p + "/time");
        // Equal times are allowed and make a step: after an earlier key, with values 1 and 3 both
        // at 0.5, Evaluate heads for 1 before that time and gives 3 from it on.
        if (!curve.keys.empty() && key.time < curve.keys.back().time) {
            Fail(p + "/time", "keys must be in time order");
        }
        if (keys[i].contains("value")) {
            key.value = ReadValue(keys[i]["value"], curve.Components(), p + "/value");
        } else {
            key.fromStart = true;
        }
        curve.keys.push_back(key);
    }
    return curve;
}

} // namespace

std::string_view PropertyName(AnimationClip::Property property) {
    return EntryOf(property).name;
}

int AnimationClip::Curve::Components() const {
    return EntryOf(property).components;
}

// Needs at least one key. A key without a value ignores the relative flag: with a start of 10, a
// relative key of 5 gives 15, and a key without a value gives 10.
glm::vec3 AnimationClip::Curve::Evaluate(float time, glm::vec3 start) const {
    auto valueOf = [&](const Key& k) {
        if (k.fromStart) {
            return start;
        }
        return relative ? start + k.value : k.value;
    };
    if (time <= keys.front().time) {
        return valueOf(keys.front());
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // The keys passed so far were at or before the asked time, so here a.time <= time <
        // b.time. With value 0 at 0 s and 10 at 0.5 s, time 0.2 is (0.2 - 0) / 0.5 = 0.4 of the
        // way, which gives 4.
        if (time < b.time) {
            const float span = b.time - a.time;
            return span > 0 ? glm::mix(valueOf(a), valueOf(b), (time - a.time) / span) : valueOf(b);
        }
    }
    return valueOf(keys.back());
}

AnimationClip AnimationClip::FromJson(const Json& j, std::string defaultName) {
    CheckMembers(j, "", {"name", "length", "curves", "events"}, "a clip");
    AnimationClip clip;
    clip.name = std::move(defaultName);
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty()) {
            Fail("/name", "expected the clip's name");
        }
        clip.name = j["name"].get<std::string>();
    }
    if (clip.name.empty()) {
        Fail("", "an inline clip needs a \"name\"");
    }
    // The length is read before the events because they are checked against it. When absent it
    // stays at 1 second.
    if (j.contains("length")) {
        clip.length = ReadTime(j["length"], "/length");
    }
    if (j.contains("curves")) {
        if (!j["curves"].is_array()) {
            Fail("/curves", "expected an array of curves");
        }
        CheckCount(j["curves"], kMaxCurves, "/curves");
        for (size_t i = 0; i < j["curves"].size(); ++i) {
            clip.curves.push_back(ReadCurve(j["curves"][i], "/curves/" + std::to_string(i)));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) {
            Fail("/events", "expected an array of events");
        }
        CheckCount(j["events"], kMaxEvents, "/events");
        for (size_t i = 0; i < j["events"].size(); ++i) {
            const std::string p = "/events/" + std::to_string(i);
            const Json& e = j["events"][i];
            CheckMembers(e, p, {"time", "operation"}, "an event");
            if (!e.contains("operation") || !e["operation"].is_string() ||
                e["operation"].get<std::string>().empty()) {
                Fail(e.contains("operation") ? p + "/operation" : p,
                     "an event needs the name of the \"operation\" it calls");
            }
            Event event;
            // Event times and the length go through the same narrowing to float, so an event
            // written with exactly the clip's length compares equal and is accepted.
            event.time = e.contains("time") ? ReadTime(e["time"], p + "/time") : 0.0f;
            // An event past the end would never be reached: the clip stops at its length.
            if (event.time > clip.length) {
                Fail(p + "/time", "the event comes after the clip's end (" +
                                      Json(clip.length).dump() + " s) and would never be called");
            }
            event.operation = e["operation"].get<std::string>();
            clip.events.push_back(std::move(event));
        }
        // The player walks the events by index and stops at the first one not yet due, so they
        // must be in order. A stable sort keeps events at the same time in the order the file
        // lists them.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
    }
    return clip;
}

// Writes the members FromJson reads and leaves out those that match their defaults, such as an
// empty path or a relative flag that is false. Name and length are written even when they are at
// their defaults.
Json AnimationClip::ToJson() const {
    Json out = {{"name", name}, {"length", length}};
    Json curvesJson = Json::array();
    for (const Curve& c : curves) {
        Json keys = Json::array();
        for (const Key& k : c.keys) {
            Json key = {{"time", k.time}};
            // A key that takes the start value must be written without a value; writing the number
            // it stores would pin it to that number on the next read.
            if (!k.fromStart) {
                if (c.Components() == 1) {
                    key["value"] = k.value.x;
                } else {
                    Json v = Json::array();
                    for (int i = 0; i < c.Components(); ++i) {
                        v.push_back(k.value[i]);
                    }
                    key["value"] = v;
                }
            }
            keys.push_back(key);
        }
        Json curve = {{"property", PropertyName(c.property)}, {"keys", keys}};
        if (!c.path.empty()) {
            curve["path"] = c.path;
        }
        if (c.relative) {
            curve["relative"] = true;
        }
        curvesJson.push_back(curve);
    }
    if (!curvesJson.empty()) {
        out["curves"] = curvesJson;
    }
    if (!events.empty()) {
        Json e = Json::array();
        for (const Event& ev : events) {
            e.push_back({{"time", ev.time}, {"operation", ev.operation}});
        }
        out["events"] = e;
    }
    return out;
}

ClipPtr ClipAssets::Load(const Project& project, const std::string& relative) {
    const std::filesystem::path full = ResolveContentFile(project, relative);
    // The normalised full path is the key, so "ui/../fly.json" and "fly.json" share one clip.
    const std::string key = full.lexically_normal().string();
    ClipMap& clips = Clips();
    if (auto it = clips.find(key); it != clips.end()) {
        FileReadLog::Reused(full);
        return it->second.clip;
    }
    const std::string source = ReadContentBytes(full, relative, "clip", JsonKinds::kClip.maxBytes);
    const Json j = ParseJson(source, relative, JsonKinds::kClip);
    ClipPtr clip;
    try {
        clip =
            std::make_shared<const AnimationClip>(AnimationClip::FromJson(j, full.stem().string()));
    } catch (const ClipFormatError& e) {
        // Positions are worked out only on failure, and from the same text that was parsed, so
        // that the line and column match it.
        const JsonPositions::Position pos = JsonPositions(source).Find(e.Pointer());
        throw ContentException(ContentError{relative, pos.line, pos.column, e.Pointer(), e.what()});
    }
    // Stored only after parsing has succeeded, so a broken file is read again on the next request.
    // The entry keeps the path used by the first load, and PathOf returns that one even if another
    // spelling later led to the same clip.
    clips.emplace(key, LoadedClip{clip, relative});
    return clip;
}

// Compares addresses, not contents, so a copy of a file's clip counts as inline.
std::string ClipAssets::PathOf(const AnimationClip& clip) {
    for (const auto& [key, loaded] : Clips()) {
        if (loaded.clip.get() == &clip) {
            return loaded.relative;
        }
    }
    return {};
}

// Drops only the cache's references: a clip still held by a component lives on. PathOf no longer
// knows it, though, so writing it afterwards gives an inline object instead of a path.
void ClipAssets::Clear() {
    Clips().clear();
}

void FieldCodec<ClipPtr>::Read(ClipPtr& clip, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        if (ctx.project == nullptr) {
            throw FieldError("a clip file needs a project to be read from");
        }
        clip = ClipAssets::Load(*ctx.project, j.get<std::string>());
        return;
    }
    if (!j.is_object()) {
        ThrowWrongType("a clip: the path of a clip file or a clip object", j);
    }
    try {
        clip = std::make_shared<const AnimationClip>(AnimationClip::FromJson(j, ""));
    } catch (const ClipFormatError& e) {
        // The error's pointer is relative to the clip object, so it is appended to the one the
        // context already holds. A bad time in the first curve's second key adds
        // "/curves/0/keys/1/time".
        ctx.pointer += e.Pointer();
        throw FieldError(e.what());
    }
}

Json FieldCodec<ClipPtr>::Write(const ClipPtr& clip, WriteContext& ctx) {
    (void)ctx;
    if (!clip) {
        return nullptr;
    }
    // The path comes first so that a shared file is not copied into the scene; a clip with no
    // known path is written out in full.
    if (std::string path = ClipAssets::PathOf(*clip); !path.empty()) {
        return path;
    }
    return clip->ToJson();
}

} // namespace Engine
