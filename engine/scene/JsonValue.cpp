// Reading a parsed document: items, members by key, and the value as nlohmann::json.
#include "engine/scene/JsonDocument.h"

namespace Engine {

// Children lie side by side in the document's node list, starting at number.first. The index is
// not checked, so callers must stay within the count.
const JsonValue::Node& JsonValue::Child(size_t i) const {
    return doc_->nodes_[node_->number.first + i];
}

JsonValue JsonValue::Item(size_t i) const {
    return {doc_, &Child(i)};
}

// An object stores two nodes per member, key then value, while its count is of members: member 2
// has its key at child 4 and its value at child 5. The returned view copies nothing.
std::string_view JsonValue::Key(size_t i) const {
    const Node& key = Child(2 * i);
    return {key.text, key.count};
}

JsonValue JsonValue::Member(size_t i) const {
    return {doc_, &Child(2 * i + 1)};
}

// Binary search over the half-open range low to high, which works only while members are sorted by
// key as compare orders them. Among a, c, e, looking for d tries c, then e, and stops with low and
// high both 2. On false, out is left untouched.
bool JsonValue::Find(std::string_view key, JsonValue& out) const {
    if (node_->kind != Kind::Object) {
        return false;
    }
    size_t low = 0;
    size_t high = node_->count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int order = Key(mid).compare(key);
        if (order == 0) {
            out = Member(mid);
            return true;
        }
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return false;
}

nlohmann::json JsonValue::ToJson() const {
    switch (node_->kind) {
    case Kind::Null:
        return nullptr;
    case Kind::Bool:
        return Bool();
    case Kind::Integer:
        return node_->number.i;
    case Kind::Unsigned:
        return node_->number.u;
    case Kind::Float:
        return node_->number.d;
    case Kind::String:
        return std::string(String());
    case Kind::Array: {
        nlohmann::json out = nlohmann::json::array();
        out.get_ref<nlohmann::json::array_t&>().reserve(Size());
        for (size_t i = 0; i < Size(); ++i) {
            out.push_back(Item(i).ToJson()); // nesting is bounded by the reader's depth
        }
        return out;
    }
    case Kind::Object: {
        nlohmann::json out = nlohmann::json::object();
        auto& members = out.get_ref<nlohmann::json::object_t&>();
        for (size_t i = 0; i < Size(); ++i) {
            // Sorted keys each belong at the end, so the hint spares a tree search per insertion.
            members.emplace_hint(members.end(), std::string(Key(i)), Member(i).ToJson());
        }
        return out;
    }
    }
    return nullptr;
}

} // namespace Engine
