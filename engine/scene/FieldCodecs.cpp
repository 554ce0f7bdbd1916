/*
 * Holds the non-template half of the field codecs: error texts, rotation conversion, record
 * reading and writing, and the text form of references. The templates pass records in as a void
 * pointer plus a field list, so one loop here serves each record type. References are written as
 * an object path with an optional "@Type" suffix; RefPath builds that text, SplitRefPath takes it
 * apart and SelectRefTarget picks the target on the object found.
 */
#include "engine/scene/TypeRegistry.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

#include <cstdlib>
#include <cxxabi.h>
#include <fmt/format.h>
#include <glm/gtx/euler_angles.hpp>

namespace Engine {

// The names carry their article because they are put straight into messages such as "expected a
// string, got an integer". 2.0 counts as "a number" and 2 as "an integer".
std::string_view JsonTypeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "a value";
    }
}

void ThrowWrongType(std::string_view expected, const Json& got) {
    throw FieldError(fmt::format("expected {}, got {}", expected, JsonTypeName(got)));
}

void ThrowOutsideRange(double value, const FieldRange& r) {
    throw FieldError(fmt::format("{} is outside the field's range, {} to {}", value, r.min, r.max));
}

void ThrowItemCount(size_t count, size_t min, size_t max) {
    throw FieldError(min == 0 ? fmt::format("{} items; the list holds at most {}", count, max)
                              : fmt::format("{} items; the list holds {} to {}", count, min, max));
}

glm::quat QuatFromEulerDegrees(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    // Yaw (y) outermost, then pitch (x), then roll (z).
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// Gives back the same rotation but not always the same angles, because the extracted pitch stays
// within 90 degrees of zero: [120, 0, 0] comes back as [60, 180, 180].
glm::vec3 EulerDegreesFromQuat(glm::quat q) {
    float y = 0;
    float x = 0;
    float z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Rounded to a ten-thousandth of a degree, so that writing what was read gives the same
    // numbers again instead of drifting in the last bits.
    for (int i = 0; i < 3; ++i) {
        // For example 29.999998 becomes 30. The half turn is tested after this, so a value that
        // rounds to -180 also ends up as 180.
        deg[i] = std::round(deg[i] * 1e4f) / 1e4f;
        if (deg[i] <= -180.0f) {
            deg[i] += 360.0f; // one name for the half turn: (-180, 180]
        }
        if (deg[i] == 0.0f) {
            deg[i] = 0.0f; // no "-0"
        }
    }
    return deg;
}

// Only members present in `j` are read, so a field the JSON leaves out keeps the value it had.
// When a field throws, the pointer stays on it for the error, and fields read before it stay
// changed.
void ReadRecord(void* self, const std::vector<FieldInfo>& fields, const Json& j, ReadContext& ctx,
                std::string_view typeName) {
    if (!j.is_object()) {
        ThrowWrongType("an object", j);
    }
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields) {
            if (f.name == it.key()) {
                field = &f;
            }
        }
        ctx.pointer = base + "/" + it.key();
        if (field == nullptr) {
            throw FieldError(fmt::format("unknown field of {}", typeName));
        }
        field->read(self, it.value(), ctx);
    }
    ctx.pointer = base;
}

Json WriteRecord(const void* self, const std::vector<FieldInfo>& fields, WriteContext& ctx) {
    Json out = Json::object();
    for (const FieldInfo& f : fields) {
        out[f.name] = f.write(self, ctx);
    }
    return out;
}

std::string RecordKind(const std::vector<FieldInfo>& fields) {
    std::string out = "{";
    for (const FieldInfo& f : fields) {
        // A size above 1 means a name already follows the brace: "{", then "{a", then "{a, b".
        out += (out.size() > 1 ? ", " : "") + f.name;
    }
    return out + "}";
}

// "Door/Handle@Hinge" gives object "Door/Handle" and type "Hinge". The split is at the first '@';
// without one the type stays empty.
WrittenRef SplitRefPath(std::string written) {
    WrittenRef path;
    if (const auto at = written.find('@'); at != std::string::npos) {
        path.type = written.substr(at + 1);
        written.resize(at);
    }
    path.object = std::move(written);
    return path;
}

std::string RefKind(std::type_index type, bool component) {
    if (!component) {
        return "object path";
    }
    if (const TypeInfo* info = TypeRegistry::Find(type)) {
        return "object path (" + info->name + ")";
    }
    // A base class (a collider, a graphic, any component): its own name, without namespaces.
    int status = 0;
    // The demangled name is in a malloc'd buffer, so it is copied into `name` and then released
    // with free. If demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // "Engine::Collider" has its last "::" at 6, so 8 characters go and "Collider" is left.
    if (const auto colon = name.rfind("::"); colon != std::string::npos) {
        name.erase(0, colon + 2);
    }
    return "object path (" + (name == "Component" ? std::string("any component") : name) + ")";
}

// A null target fails each cast and gives null, as does an object of some other kind.
SceneObject* RefTargetObject(const Object* target) {
    if (auto* o = dynamic_cast<const SceneObject*>(target)) {
        return const_cast<SceneObject*>(o);
    }
    if (auto* t = dynamic_cast<const Transform*>(target)) {
        return &t->GetSceneObject();
    }
    if (auto* c = dynamic_cast<const Component*>(target)) {
        return &c->GetSceneObject();
    }
    return nullptr;
}

// A component with an empty type name is written as the path of its object alone, and a target
// without an object as an empty string.
std::string RefPath(const Object* target) {
    SceneObject* object = RefTargetObject(target);
    if (object == nullptr) {
        return {};
    }
    std::string path = Scene::PathOf(*object);
    if (auto* c = dynamic_cast<const Component*>(target)) {
        if (!c->TypeName().empty()) {
            path += "@";
            path += c->TypeName();
        }
    }
    return path;
}

// With a type name the first component of that name is returned and `pick` is not asked, so
// nothing here tests that it is the C++ type the caller wants. Without one, `pick` alone decides.
Object* SelectRefTarget(SceneObject& object, std::string_view typeName,
                        const std::function<Object*(SceneObject&)>& pick) {
    if (typeName.empty()) {
        return pick(object);
    }
    for (const auto& c : object.Components()) {
        if (c->TypeName() == typeName) {
            return c.get();
        }
    }
    return nullptr;
}

} // namespace Engine
