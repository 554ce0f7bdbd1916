#pragma once

#include "engine/render/PngImage.h"
#include "engine/scene/TypeRegistry.h"

#include <filesystem>
#include <glm/glm.hpp>
#include <string>

namespace Engine {

// An image file of the content folder (a PNG under content/sprites/), named in files by
// its path: "sprites/Hand.png". Reading one checks that the file is there and is a PNG,
// and takes its size from the header, so a bad name fails when the scene loads, not when
// a window first draws it. The pixels are loaded by whoever draws.
struct Sprite {
    std::string path;           // as written, relative to the content folder; empty: none
    std::filesystem::path file; // where it is
    glm::ivec2 size{0, 0};      // pixels

    bool Empty() const { return path.empty(); }
    bool operator==(const Sprite& other) const { return path == other.path; }

    // The pixels, read again from the file (ContentFile's rules) and decoded. Throws
    // FieldError naming the sprite and the reason.
    PngImage Load() const;
};

template <> struct FieldCodec<Sprite> {
    // A path string, or null for none.
    static void Read(Sprite& sprite, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "PNG file path or null"; }
    static Json Schema() { return {{"type", {"string", "null"}}}; }
    static Json Write(const Sprite& sprite, WriteContext&);
    static void Copy(const Sprite& from, Sprite& to, CopyContext&) { to = from; }
};

} // namespace Engine
