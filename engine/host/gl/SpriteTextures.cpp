/*
 * Turns a sprite's image file into a GL texture the first time it is asked for and answers later
 * requests from a map keyed by the file's path. Loading, upload and clean-up all need the GL
 * context current.
 */
#include "engine/host/gl/SpriteTextures.h"

#include "engine/core/Log.h"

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
    GLuint texture = 0;
    PngImage image;
    try {
        image = sprite.Load();
    } catch (const FieldError& e) {
        Log::Error(std::string("Cannot show a sprite: ") + e.what());
    }
    if (!image.rgba.empty()) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.size.x, image.size.y, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Unbinding keeps later texture calls elsewhere from changing this sprite by accident.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // A failed load is stored as 0 too, so the next frame finds the entry and neither reads the
    // file nor logs again.
    textures_.emplace(key, texture);
    return texture;
}

} // namespace Engine
