/*
 * Reads a window script, a JSON object with a list of events tied to frames, into the steps a host
 * performs. Load reads the file and passes its text to Parse, whose Reader parses it once, checks
 * the top-level members and then takes the events in turn. The first thing wrong throws a
 * ContentException with the label, the position and the JSON pointer, so a half-read script is
 * never returned.
 */
#include "engine/host/WindowScript.h"

#include "engine/scene/ContentError.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace Engine {

namespace {

using Json = nlohmann::json;

struct ActionName {
    const char* name;
    WindowScript::Action action;
};
// The names "do" may have. The error message in ReadStep repeats them by hand, so a new action
// needs an entry here, a word there and a case in the switch.
constexpr ActionName kActions[] = {
    {"key", WindowScript::Action::Key},
    {"focus", WindowScript::Action::Focus},
    {"minimise", WindowScript::Action::Minimise},
    {"restore", WindowScript::Action::Restore},
    {"resize", WindowScript::Action::Resize},
    {"mouse-down", WindowScript::Action::MouseDown},
    {"mouse-move", WindowScript::Action::MouseMove},
    {"mouse-up", WindowScript::Action::MouseUp},
    {"screenshot", WindowScript::Action::Screenshot},
};

class Reader {
public:
    Reader(std::string_view text, std::string label)
        : label_(std::move(label)), text_(text),
          json_(ParseJson(text_, label_, JsonKinds::kInputScript)), positions_(text_) {}

    WindowScript Read() {
        if (!json_.is_object() || !json_.contains("events") || !json_["events"].is_array()) {
            Fail("", "a window script is an object with an \"events\" array");
        }
        WindowScript script;
        // Walks the members instead of asking for the known ones, so that a misspelt name is
        // refused and not silently ignored.
        for (auto it = json_.begin(); it != json_.end(); ++it) {
            if (it.key() == "frameSeconds") {
                if (!it->is_number() || !(it->get<double>() > 0) || it->get<double>() > 1) {
                    Fail("/frameSeconds", "a frame's length is more than 0 and at most 1 second");
                }
                script.frameSeconds = it->get<double>();
            } else if (it.key() != "events") {
                Fail("/" + it.key(), "unknown member of a window script");
            }
        }
        const Json& events = json_["events"];
        for (size_t i = 0; i < events.size(); ++i) {
            script.steps.push_back(ReadStep(events[i], "/events/" + std::to_string(i)));
            // Equal frames are allowed, so several events can share one: frames 3, 3, 5 pass,
            // while 3, 5, 4 fail at /events/2/frame.
            if (i > 0 && script.steps[i].frame < script.steps[i - 1].frame) {
                Fail("/events/" + std::to_string(i) + "/frame", "events must come in frame order");
            }
        }
        return script;
    }

private:
    // Never returns, and the callers count on it: the code after a failed check uses the value as
    // if it were valid.
    [[noreturn]] void Fail(const std::string& pointer, std::string reason) const {
        const auto pos = positions_.Find(pointer);
        throw ContentException(
            ContentError{label_, pos.line, pos.column, pointer, std::move(reason)});
    }

    glm::vec2 Pair(const Json& e, const std::string& ptr, const char* member) const {
        const std::string at = ptr + "/" + member;
        // A missing member has no position of its own, so the event is named instead; a malformed
        // one is named itself. The checks in ReadStep follow the same rule for members such as
        // "frame" and "key".
        if (!e.contains(member)) {
            Fail(ptr, std::string("needs \"") + member + "\": [x, y]");
        }
        const Json& v = e[member];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            Fail(at, "expected [x, y]");
        }
        return {v[0].get<float>(), v[1].get<float>()};
    }

    WindowScript::Step ReadStep(const Json& e, const std::string& ptr) const {
        if (!e.is_object()) {
            Fail(ptr, "an event is an object with a \"frame\" and a \"do\"");
        }
        WindowScript::Step step;
        // The type is tested first, since get would throw an exception of the JSON library on a
        // string. The range is compared as long long, so 3000000000 is refused here and not cut
        // down to an int below.
        if (!e.contains("frame") || !e["frame"].is_number_integer() ||
            e["frame"].get<long long>() < 0 ||
            e["frame"].get<long long>() > std::numeric_limits<int>::max()) {
            Fail(e.contains("frame") ? ptr + "/frame" : ptr,
                 "needs a \"frame\": a whole number of 0 or more");
        }
        step.frame = e["frame"].get<int>();
        if (!e.contains("do") || !e["do"].is_string()) {
            Fail(ptr, "needs a \"do\"");
        }
        const std::string action = e["do"].get<std::string>();
        const auto* found = std::find_if(std::begin(kActions), std::end(kActions),
                                         [&](const ActionName& a) { return action == a.name; });
        if (found == std::end(kActions)) {
            Fail(ptr + "/do", "unknown \"" + action +
                                  "\" (key, focus, minimise, restore, resize, mouse-down, "
                                  "mouse-move, mouse-up or screenshot)");
        }
        step.action = found->action;
        // Each case adds the member its action takes, and the loop after the switch refuses what
        // is not listed: a "size" on a "key" event fails.
        std::vector<std::string> allowed = {"frame", "do"};
        switch (step.action) {
        case WindowScript::Action::Key:
            allowed.push_back("key");
            if (!e.contains("key") || !e["key"].is_string() ||
                (e["key"] != "escape" && e["key"] != "ctrl+q" && e["key"] != "f2" &&
                 e["key"] != "f5")) {
                Fail(e.contains("key") ? ptr + "/key" : ptr,
                     "needs a \"key\": \"escape\", \"ctrl+q\", \"f2\" or \"f5\"");
            }
            step.key = e["key"].get<std::string>();
            break;
        case WindowScript::Action::Focus:
            allowed.push_back("focused");
            if (!e.contains("focused") || !e["focused"].is_boolean()) {
                Fail(e.contains("focused") ? ptr + "/focused" : ptr,
                     "needs \"focused\": true or false");
            }
            step.focused = e["focused"].get<bool>();
            break;
        case WindowScript::Action::Resize: {
            allowed.push_back("size");
            const glm::vec2 size = Pair(e, ptr, "size");
            // Checked before the conversion to whole points, which drops the fraction: 640.9
            // becomes 640, and 0.9 is refused where it would have become 0.
            if (size.x < 1 || size.y < 1 || size.x > 16384 || size.y > 16384) {
                Fail(ptr + "/size", "a window size is 1 to 16384 points each way");
            }
            step.size = glm::ivec2(size);
            break;
        }
        case WindowScript::Action::MouseDown:
        case WindowScript::Action::MouseMove:
        case WindowScript::Action::MouseUp:
            allowed.push_back("at");
            step.at = Pair(e, ptr, "at");
            break;
        case WindowScript::Action::Screenshot:
            allowed.push_back("file");
            if (!e.contains("file") || !e["file"].is_string() ||
                e["file"].get<std::string>().empty()) {
                Fail(e.contains("file") ? ptr + "/file" : ptr, "needs a \"file\" name");
            }
            step.file = e["file"].get<std::string>();
            break;
        // These two take nothing beyond "frame" and "do", so "allowed" stays as it is.
        case WindowScript::Action::Minimise:
        case WindowScript::Action::Restore:
            break;
        }
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
                Fail(ptr + "/" + it.key(), "unknown member of a \"" + action + "\" event");
            }
        }
        return step;
    }

    // Members are initialised in the order they are declared: json_ and positions_ are built from
    // text_, and json_ from label_ as well, so these two must stay first.
    std::string label_;
    std::string text_;
    Json json_;
    JsonPositions positions_;
};

} // namespace

WindowScript WindowScript::Parse(std::string_view text, const std::string& fileLabel) {
    return Reader(text, fileLabel).Read();
}

WindowScript WindowScript::Load(const std::filesystem::path& file) {
    const FileRead read = ReadRegularFile(file, JsonKinds::kInputScript.maxBytes);
    if (read.status != FileRead::Status::Ok) {
        // Line and column are 0 and the pointer is empty because the failure concerns the file as
        // a whole, not a place in its text.
        throw ContentException(
            ContentError{file.string(), 0, 0, "", "cannot read the file: " + read.reason});
    }
    return Parse(read.text, file.string());
}

} // namespace Engine
