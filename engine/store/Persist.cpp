#include "engine/store/Persist.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace Engine {

void PersistWrites() {
#if defined(__EMSCRIPTEN__)
    // The page sets runnerPersist; under Node the real file system needs nothing more.
    // clang-format off
    EM_ASM({
        if (Module["runnerPersist"]) {
            Module["runnerPersist"]();
        }
    });
    // clang-format on
#endif
}

} // namespace Engine
