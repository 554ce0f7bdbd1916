#include "engine/render/Sprite.h"

#include "engine/scene/ContentFile.h"

#include <array>
#include <fstream>

namespace Engine {

glm::ivec2 Sprite::ReadPngSize(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw FieldError("cannot read the sprite '" + name + "'");
    }
    // The signature, then the IHDR chunk: length, type, width, height (big-endian).
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (in.gcount() != static_cast<std::streamsize>(head.size()) ||
        !std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) ||
        head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') {
        throw FieldError("the sprite '" + name + "' is not a PNG file");
    }
    auto word = [&](size_t at) {
        return static_cast<int>((static_cast<unsigned>(head[at]) << 24) |
                                (static_cast<unsigned>(head[at + 1]) << 16) |
                                (static_cast<unsigned>(head[at + 2]) << 8) | head[at + 3]);
    };
    const glm::ivec2 size(word(16), word(20));
    // Sprites are interface images: anything larger is a mistake, and a bound keeps a
    // forged header from asking for gigabytes when the window loads it.
    if (size.x < 1 || size.y < 1 || size.x > 4096 || size.y > 4096) {
        throw FieldError("the sprite '" + name + "' is " + std::to_string(size.x) + " x " +
                         std::to_string(size.y) + " pixels (1 to 4096 each way)");
    }
    return size;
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
    sprite.size = Sprite::ReadPngSize(file, path);
    sprite.path = path;
    sprite.file = file;
}

Json FieldCodec<Sprite>::Write(const Sprite& sprite, WriteContext&) {
    return sprite.Empty() ? Json(nullptr) : Json(sprite.path);
}

} // namespace Engine
