/*
 * Reads and writes sprites as content paths, keeping only the path, location and header size until
 * Load goes back to the file for the pixels.
 */
#include "engine/render/Sprite.h"

#include "engine/scene/ContentFile.h"

namespace Engine {

PngImage Sprite::Load() const {
    return PngImage::Decode(ReadContentBytes(file, path, "sprite", ContentLimits::kSprite), path);
}

void FieldCodec<Sprite>::Read(Sprite& sprite, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        sprite = {};
        return;
    }
    if (!j.is_string()) {
        ThrowWrongType("a sprite: the path of a PNG file in the content folder", j);
    }
    const std::string path = j.get<std::string>();
    const std::filesystem::path file = ResolveContentFile(ctx, path, "sprite");
    // This can throw, so it comes before the path and file are set: a failed read leaves the
    // sprite unchanged.
    sprite.size =
        PngImage::Size(ReadContentBytes(file, path, "sprite", ContentLimits::kSprite), path);
    sprite.path = path;
    sprite.file = file;
}

Json FieldCodec<Sprite>::Write(const Sprite& sprite, WriteContext&) {
    return sprite.Empty() ? Json(nullptr) : Json(sprite.path);
}

} // namespace Engine
