/*
 * Keeps the process-wide table of component types and answers lookups by name or C++ type, and by
 * name within a type's fields and operations. Add fills one shared Registry that both Find
 * functions and All read; a lookup without a match gives null. Content errors are also formatted
 * here as printable text.
 */
#include "engine/scene/TypeRegistry.h"

#include "engine/core/PrintableText.h"
#include "engine/core/TypeNames.h"

#include <fmt/format.h>

namespace Engine {

namespace {
struct Registry {
    // Owns the records. Each lives on the heap, so the pointers in both maps stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, const TypeInfo*, std::less<>> byName;
    std::map<std::type_index, const TypeInfo*> byType;
};
Registry& Types() {
    // Built on first use, so registrations run by static initialisers in other source files find
    // it ready in whatever order they run.
    static Registry registry;
    return registry;
}
} // namespace

std::string ContentError::Describe() const {
    std::string out = file;
    if (line > 0) {
        out += fmt::format(":{}:{}", line, column);
    }
    if (!out.empty()) {
        out += ": ";
    }
    if (!field.empty()) {
        out += "field '" + field + "': ";
    }
    out += reason;
    // Names and values in the text come from files: nothing in them may reach a terminal
    // as a control sequence, or cut the line at a NUL.
    return PrintableText(out);
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields) {
        if (f.name == field) {
            return &f;
        }
    }
    return nullptr;
}

const std::function<void(Component&)>* TypeInfo::FindOperation(std::string_view operation) const {
    auto it = operations.find(operation);
    return it == operations.end() ? nullptr : &it->second;
}

const ArgOperation* TypeInfo::FindArgOperation(std::string_view operation) const {
    auto it = argOperations.find(operation);
    return it == argOperations.end() ? nullptr : &it->second;
}

std::string_view OperationArgKindName(OperationArgKind kind) {
    switch (kind) {
    case OperationArgKind::Int:
        return "an integer";
    case OperationArgKind::Float:
        return "a number";
    case OperationArgKind::String:
        return "a text";
    }
    return "?";
}

namespace TypeRegistry {
void Add(std::unique_ptr<TypeInfo> info) {
    Registry& r = Types();
    // The maps take their raw pointers before info is moved from below. A repeated name replaces
    // the entry here, while the earlier record stays in types and All still returns it.
    r.byName[info->name] = info.get();
    r.byType[info->type] = info.get();
    TypeNames::Add(info->type, info->name);
    r.types.push_back(std::move(info));
}
const TypeInfo* Find(std::string_view name) {
    const Registry& r = Types();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}
const TypeInfo* Find(std::type_index type) {
    const Registry& r = Types();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}
std::vector<const TypeInfo*> All() {
    std::vector<const TypeInfo*> out;
    for (const auto& t : Types().types) {
        out.push_back(t.get());
    }
    return out;
}
} // namespace TypeRegistry

} // namespace Engine
