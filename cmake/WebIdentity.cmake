# Run as a script (cmake -DOBJECTS=<list file> -DOUTPUT=<source> -P WebIdentity.cmake):
# writes the source of the web build's program identity, a digest of the object files
# that make a content check's verdict (the engine, the game, Bullet). WebAssembly has no
# linker build id; the Node program that checks the content at build time and the page that
# takes its record both carry this one, so a record is only taken by code that would give
# the same verdict.
file(STRINGS "${OBJECTS}" objects)
list(SORT objects)
set(digests "")
foreach(object IN LISTS objects)
  file(SHA256 "${object}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 identity "${digests}")
set(text "// Made by cmake/WebIdentity.cmake from the objects of the engine, the game and Bullet.
#include \"engine/host/ProgramIdentity.h\"

namespace Engine {

const char* const kWebBuildIdentity = \"${identity}\";

} // namespace Engine
")
# Written only when it changes, so that an unchanged identity relinks nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" before)
endif()
if(NOT before STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
