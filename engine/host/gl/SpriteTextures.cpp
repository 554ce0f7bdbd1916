#include "engine/host/gl/SpriteTextures.h"

#include "engine/core/Log.h"

#include <stb/stb_image.h>

namespace Engine {

SpriteTextures::~SpriteTextures() {
    for (const auto& [file, texture] : textures_) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
        }
    }
}

GLuint SpriteTextures::Texture(const Sprite& sprite) {
    const std::string key = sprite.file.string();
    if (const auto it = textures_.find(key); it != textures_.end()) {
        return it->second;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(key.c_str(), &w, &h, &channels, 4);
    GLuint texture = 0;
    if (pixels == nullptr) {
        Log::Error("Cannot decode the sprite '" + sprite.path + "': " + stbi_failure_reason());
    } else {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        stbi_image_free(pixels);
    }
    textures_.emplace(key, texture);
    return texture;
}

} // namespace Engine
