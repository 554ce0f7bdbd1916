/*
 * Copies colour pixels between the window's framebuffer, which is number 0, and an offscreen one
 * backed by a texture. Keep fills the texture and sets kept_ as its last step; Restore copies back
 * only while kept_ holds and the size matches exactly. Both go through Blit, which leaves
 * framebuffer 0 bound.
 */
#include "engine/host/gl/FrozenFrame.h"

namespace Engine {

void FrozenFrame::Blit(GLuint from, GLuint to, glm::ivec2 size) {
    // The copy is clipped by the scissor like a draw; the scene leaves it on for its picture.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scissor == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void FrozenFrame::Keep(glm::ivec2 size) {
    // Cleared first, so each early return below leaves Restore answering false instead of bringing
    // back an older picture.
    kept_ = false;
    if (size.x <= 0 || size.y <= 0) {
        return;
    }
    GLint samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    if (samples > 0) {
        return;
    }
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &texture_);
    }
    if (size != size_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            // A zero size never equals a size that passed the check at the top, so the next Keep
            // tries the allocation again.
            size_ = {0, 0};
            return;
        }
        size_ = size;
    }
    Blit(0, framebuffer_, size);
    kept_ = true;
}

bool FrozenFrame::Restore(glm::ivec2 size) const {
    if (!kept_ || size != size_) {
        return false;
    }
    Blit(framebuffer_, 0, size);
    return true;
}

void FrozenFrame::ReleaseGl() {
    if (framebuffer_ != 0) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
    }
    // With the names zeroed, a second call deletes nothing, as when the destructor follows an
    // explicit release, and a later Keep creates new objects.
    framebuffer_ = 0;
    texture_ = 0;
    size_ = {0, 0};
    kept_ = false;
}

} // namespace Engine
