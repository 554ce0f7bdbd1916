#pragma once

namespace Engine {

// Makes the data folder's files just written survive the program. On a real file system
// the write's own syncs did that; in the browser the data folder is IndexedDB mirrored in
// memory, and this saves the mirror (the page's script coalesces saves that overlap).
void PersistWrites();

} // namespace Engine
