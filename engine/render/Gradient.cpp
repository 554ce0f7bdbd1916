/*
 * Keeps colour keys sorted by position, blends between them, and converts them to and from JSON.
 * The constructor and the JSON reader both fill a gradient through SetKeys, whose sort the search
 * in Evaluate relies on. Reading gathers the keys in a local list and hands it over last, so a
 * refused value leaves the gradient as it was.
 */
#include "engine/render/Gradient.h"

#include <algorithm>
#include <string>

namespace Engine {

Gradient::Gradient(std::vector<Key> keys) {
    SetKeys(std::move(keys));
}

void Gradient::SetKeys(std::vector<Key> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.position < b.position; });
    keys_ = std::move(keys);
}

Color Gradient::Evaluate(float position) const {
    if (keys_.empty()) {
        return Color{};
    }
    // Written so that NaN falls to 0 rather than through both comparisons.
    const float t = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
    if (t <= keys_.front().position) {
        return keys_.front().color;
    }
    // Every key passed over lies at or before t, so the first key beyond t closes the interval
    // around it. The strict comparison keeps span above zero even for equal positions: with keys
    // at 0, 0.5, 0.5 and 1, t = 0.5 passes both middle keys and yields the second one's colour,
    // while 0.49 still blends towards the first one's.
    for (size_t i = 1; i < keys_.size(); ++i) {
        const Key& next = keys_[i];
        if (t < next.position) {
            const Key& prev = keys_[i - 1];
            const float span = next.position - prev.position;
            return Color::Lerp(prev.color, next.color, (t - prev.position) / span);
        }
    }
    return keys_.back().color;
}

void FieldCodec<Gradient>::Read(Gradient& g, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ThrowWrongType("a gradient: {\"keys\": [{\"position\": 0, \"color\": [r, g, b]}, ...]}", j);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "keys") {
            // Extended before the throw, so that on failure the pointer names the offending
            // member; only a successful read puts it back.
            ctx.pointer += "/" + it.key();
            throw FieldError("unknown member of a gradient");
        }
    }
    std::vector<Gradient::Key> keys;
    if (j.contains("keys")) {
        const Json& list = j["keys"];
        const std::string base = ctx.pointer + "/keys";
        ctx.pointer = base;
        if (!list.is_array()) {
            ThrowWrongType("an array of colour keys", list);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& k = list[i];
            ctx.pointer = base + "/" + std::to_string(i);
            if (!k.is_object()) {
                ThrowWrongType("a colour key {\"position\": p, \"color\": c}", k);
            }
            // Members left out keep their defaults: a key without a position sits at 0.
            Gradient::Key key;
            for (auto it = k.begin(); it != k.end(); ++it) {
                ctx.pointer = base + "/" + std::to_string(i) + "/" + it.key();
                if (it.key() == "position") {
                    if (!it.value().is_number()) {
                        ThrowWrongType("a number", it.value());
                    }
                    key.position = it.value().get<float>();
                    // Negated so that a NaN, which fails both comparisons, is refused too; it
                    // would break the ordering the sort needs.
                    if (!(key.position >= 0.0f && key.position <= 1.0f)) {
                        throw FieldError("a key's position runs from 0 to 1, got " +
                                         it.value().dump());
                    }
                } else if (it.key() == "color") {
                    key.color = ReadColor(it.value());
                } else {
                    throw FieldError("unknown member of a colour key");
                }
            }
            keys.push_back(key);
        }
        // Cuts the five characters of "/keys" to restore the caller's pointer, which the loop left
        // at the last key read.
        ctx.pointer = base.substr(0, base.size() - 5);
    }
    g.SetKeys(std::move(keys));
}

Json FieldCodec<Gradient>::Write(const Gradient& g, WriteContext& ctx) {
    // Made an array up front because a default Json is null: a gradient without keys is then
    // written as an empty list, which Read accepts.
    Json keys = Json::array();
    for (const Gradient::Key& k : g.Keys()) {
        keys.push_back(
            {{"position", k.position}, {"color", FieldCodec<Color>::Write(k.color, ctx)}});
    }
    return Json{{"keys", std::move(keys)}};
}

} // namespace Engine
