#pragma once

#include "engine/scene/JsonReader.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class JsonDocument;

// One value of a JsonDocument; valid while the document lives. Members of an object are
// in the order of their keys (as nlohmann::json keeps them), so code that walks them
// meets them, and reports the first bad one, in the same order either way.
class JsonValue {
public:
    JsonValue() = default;

    // False for the value a failed Find leaves, or a default one.
    bool Exists() const { return node_ != nullptr; }
    bool IsNull() const { return node_->kind == Kind::Null; }
    bool IsBool() const { return node_->kind == Kind::Bool; }
    bool IsString() const { return node_->kind == Kind::String; }
    bool IsArray() const { return node_->kind == Kind::Array; }
    bool IsObject() const { return node_->kind == Kind::Object; }
    // A number written without a fraction or an exponent that fits 64 bits.
    bool IsInteger() const { return node_->kind == Kind::Integer || node_->kind == Kind::Unsigned; }

    bool IsNumber() const {
        return node_->kind == Kind::Integer || node_->kind == Kind::Unsigned ||
               node_->kind == Kind::Float;
    }

    bool Bool() const { return node_->number.i != 0; }
    // A number as nlohmann::json::get<double>() gives it.
    double Double() const {
        return node_->kind == Kind::Float      ? node_->number.d
               : node_->kind == Kind::Unsigned ? static_cast<double>(node_->number.u)
                                               : static_cast<double>(node_->number.i);
    }
    std::string_view String() const { return {node_->text, node_->count}; }
    // An integer as nlohmann::json::get<std::int64_t>() gives it.
    std::int64_t Int64() const {
        return node_->kind == Kind::Unsigned ? static_cast<std::int64_t>(node_->number.u)
                                             : node_->number.i;
    }

    // Items of an array, members of an object.
    size_t Size() const { return node_->count; }
    JsonValue Item(size_t i) const;
    std::string_view Key(size_t i) const;
    JsonValue Member(size_t i) const;
    // The member `key` of an object; false when there is none.
    bool Find(std::string_view key, JsonValue& out) const;
    bool Contains(std::string_view key) const {
        JsonValue ignored;
        return Find(key, ignored);
    }

    // The value as the rest of the program reads JSON.
    nlohmann::json ToJson() const;

private:
    friend class JsonDocument;
    friend class JsonDocumentParser;
    enum class Kind : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    struct Node {
        Kind kind = Kind::Null;
        std::uint32_t count = 0; // bytes of a string, items of an array, members of an object
        union {
            std::int64_t i;
            std::uint64_t u;
            double d;
            std::uint64_t first; // the first child's node; an object's are key, value, ...
        } number{};
        const char* text = nullptr; // a string's bytes (in the text, or decoded)
    };
    JsonValue(const JsonDocument* doc, const Node* node) : doc_(doc), node_(node) {}
    const Node& Child(size_t i) const;

    const JsonDocument* doc_ = nullptr;
    const Node* node_ = nullptr;
};

// A JSON text parsed in one pass into a few flat arrays: strings without escapes stay in
// the text, which must outlive the document. The loaders of large files use it where a
// nlohmann::json tree would cost a node and a map entry per value, and as much again to
// free. It refuses exactly what ParseJson refuses, and a refusal is ParseJson's own error
// (its message, line, column and pointer), so either reader reports a bad file the same way.
class JsonDocument {
public:
    // Throws ContentException as ParseJson does.
    JsonDocument(std::string_view text, const std::string& label, const JsonKind& kind);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    JsonValue Root() const { return {this, &nodes_[root_]}; }

private:
    friend class JsonValue;
    friend class JsonDocumentParser;
    using Node = JsonValue::Node;

    std::vector<Node> nodes_;
    std::deque<std::string> decoded_; // strings with escapes
    size_t root_ = 0;
};

} // namespace Engine
