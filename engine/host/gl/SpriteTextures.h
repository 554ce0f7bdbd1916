#pragma once

#include "engine/host/gl/Gl.h"
#include "engine/render/Sprite.h"

#include <string>
#include <unordered_map>

namespace Engine {

// The GL textures of the sprites the interface has drawn, each loaded (stb_image) on its
// first use and kept for the window's life. A file that cannot be decoded is reported once
// and drawn as a plain rectangle of its image's colour.
class SpriteTextures {
public:
    SpriteTextures() = default;
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // 0 when the sprite cannot be shown.
    GLuint Texture(const Sprite& sprite);

private:
    std::unordered_map<std::string, GLuint> textures_;
};

} // namespace Engine
