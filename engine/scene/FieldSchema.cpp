#include "engine/scene/FieldSchema.h"

namespace Engine {

namespace {

// Narrows every number the schema allows to the range, as the loader checks each number of
// a vector or a list of numbers.
void ApplyRange(Json& schema, const FieldRange& range) {
    if (!schema.is_object()) {
        return;
    }
    const Json type = schema.value("type", Json());
    if (type == "integer") {
        // Integer limits as integers, so that an editor's message reads as the loader's does.
        schema["minimum"] = static_cast<std::int64_t>(std::ceil(range.min));
        schema["maximum"] = static_cast<std::int64_t>(std::floor(range.max));
        return;
    }
    if (type == "number") {
        schema["minimum"] = range.min;
        schema["maximum"] = range.max;
        return;
    }
    if (schema.contains("items")) {
        ApplyRange(schema["items"], range);
    }
}

} // namespace

Json LimitedFieldSchema(const FieldInfo& field) {
    Json schema = field.schema != nullptr ? field.schema() : Json::object();
    if (field.range) {
        ApplyRange(schema, *field.range);
    }
    if (field.items) {
        schema["minItems"] = static_cast<std::uint64_t>(field.items->min);
        schema["maxItems"] = static_cast<std::uint64_t>(field.items->max);
    }
    if (field.kind != nullptr) {
        schema["description"] = field.kind();
    }
    return schema;
}

Json RecordSchema(const std::vector<FieldInfo>& fields) {
    Json properties = Json::object();
    for (const FieldInfo& f : fields) {
        properties[f.name] = LimitedFieldSchema(f);
    }
    return {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
}

} // namespace Engine
