#include "engine/scene/JsonPositions.h"

#include "engine/scene/ContentError.h"

#include <algorithm>

namespace Engine {

namespace {
// JSON pointer escaping of one member name.
std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

JsonPositions::JsonPositions(std::string_view text) : text_(text) {
    SkipSpace();
    if (pos_ < text_.size()) {
        Value("");
    }
}

void JsonPositions::Advance() {
    if (pos_ < text_.size()) {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) {
            ++column_; // columns count characters, not UTF-8 continuation bytes
        }
        ++pos_;
    }
}

void JsonPositions::SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
        Advance();
    }
}

std::string JsonPositions::String() {
    std::string out;
    Advance(); // opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\\') {
            Advance();
            if (pos_ < text_.size()) {
                const char c = text_[pos_];
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                // \uXXXX keys are rare in content; keep the raw digits in the name.
            }
            Advance();
            continue;
        }
        out += text_[pos_];
        Advance();
    }
    Advance(); // closing quote
    return out;
}

void JsonPositions::Value(std::string pointer) {
    SkipSpace();
    if (pos_ >= text_.size()) {
        return;
    }
    positions_.emplace(pointer, Here());
    const char c = text_[pos_];
    if (c == '{') {
        Advance();
        SkipSpace();
        while (pos_ < text_.size() && text_[pos_] != '}') {
            if (text_[pos_] == ',') {
                Advance();
                SkipSpace();
                continue;
            }
            const Position keyPos = Here();
            const std::string key = String();
            SkipSpace();
            Advance(); // ':'
            const std::string child = pointer + "/" + Escape(key);
            Value(child);
            // A member whose value is a scalar is reported at its key, where people look.
            positions_[child] = keyPos;
            SkipSpace();
        }
        Advance();
    } else if (c == '[') {
        Advance();
        SkipSpace();
        int index = 0;
        while (pos_ < text_.size() && text_[pos_] != ']') {
            if (text_[pos_] == ',') {
                Advance();
                SkipSpace();
                continue;
            }
            Value(pointer + "/" + std::to_string(index++));
            SkipSpace();
        }
        Advance();
    } else if (c == '"') {
        String();
    } else {
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
               text_[pos_] != ']' && text_[pos_] != ' ' && text_[pos_] != '\n' &&
               text_[pos_] != '\r' && text_[pos_] != '\t') {
            Advance();
        }
    }
}

JsonPositions::Position JsonPositions::Find(std::string_view pointer) const {
    std::string p(pointer);
    while (true) {
        auto it = positions_.find(p);
        if (it != positions_.end()) {
            return it->second;
        }
        const size_t slash = p.rfind('/');
        if (slash == std::string::npos) {
            return {};
        }
        p.resize(slash);
    }
}

namespace {
// The position map and the loaders walk values recursively; a text nested deeper than any
// content needs would run them out of stack.
constexpr int kMaxDepth = 256;

void CheckDepth(std::string_view text, const std::string& label) {
    int depth = 0;
    int line = 1;
    int column = 1;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
                ++column;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                throw ContentException(
                    ContentError{label, line, column, "",
                                 "values nested more than " + std::to_string(kMaxDepth) + " deep"});
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
}
} // namespace

nlohmann::json ParseContentJson(std::string_view text, const std::string& label) {
    try {
        nlohmann::json json = nlohmann::json::parse(text.begin(), text.end());
        CheckDepth(text, label);
        return json;
    } catch (const nlohmann::json::parse_error& e) {
        // The parser gives a byte offset: turn it into a line and a column, and keep only
        // its reason.
        int line = 1;
        int column = 1;
        const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string reason = e.what();
        if (const auto colon = reason.find(": "); colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        throw ContentException(ContentError{label, line, column, "", "not valid JSON: " + reason});
    }
}

} // namespace Engine
