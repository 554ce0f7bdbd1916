/*
 * Reads and writes layer masks in JSON. Reading takes either a bit pattern or an array of names
 * and numbers, while writing gives an array only.
 */
#include "engine/physics/LayerMask.h"

#include "engine/scene/Project.h"

namespace Engine {

void FieldCodec<LayerMask>::Read(LayerMask& mask, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
        const auto bits = j.get<std::int64_t>();
        // Checked in 64 bits, before narrowing could hide an excess. The number 5, for example,
        // means layers 0 and 2.
        if (bits < 0 || bits > 0xFFFFFFFFll) {
            throw FieldError("a layer mask as a number must fit in 32 bits");
        }
        mask.value = static_cast<std::uint32_t>(bits);
        return;
    }
    if (!j.is_array()) {
        ThrowWrongType("an array of layer names", j);
    }
    // Gathered apart and assigned at the end, so a bad item leaves the caller's mask as it was.
    // Duplicates merge, and an empty array gives an empty mask.
    LayerMask read;
    for (const Json& item : j) {
        int layer = -1;
        if (item.is_string()) {
            const std::string name = item.get<std::string>();
            // Without a project no name can be resolved, so names are refused and only numbers
            // work.
            layer = ctx.project ? ctx.project->LayerIndex(name) : -1;
            if (layer < 0) {
                throw FieldError("unknown layer '" + name + "' (layers are named in project.json)");
            }
        } else if (item.is_number_integer()) {
            // Read wide: a large number must not wrap onto a layer of the 32.
            const auto number = item.get<std::int64_t>();
            if (number < 0 || number > 31) {
                throw FieldError("layer numbers go from 0 to 31");
            }
            layer = static_cast<int>(number);
        } else {
            ThrowWrongType("a layer name or number", item);
        }
        read.value |= LayerMask::Of({layer}).value;
    }
    mask = read;
}

Json FieldCodec<LayerMask>::Write(const LayerMask& mask, WriteContext& ctx) {
    Json out = Json::array();
    for (int layer = 0; layer < 32; ++layer) {
        if (!mask.Contains(layer)) {
            continue;
        }
        const std::string* name = ctx.project ? &ctx.project->LayerName(layer) : nullptr;
        if (name != nullptr && !name->empty()) {
            out.push_back(*name);
        } else {
            // Layers without a name, or all set ones when there is no project, are written as
            // numbers, which Read accepts.
            out.push_back(layer);
        }
    }
    return out;
}

} // namespace Engine
