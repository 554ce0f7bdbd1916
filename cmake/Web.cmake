# Dependencies of the web build (emscripten). Emscripten's sysroot has none of the Debian
# packages, and the whole of the system's include folder would bring glibc's headers in,
# so only the header-only libraries' own folders are linked into one include folder here.
# Bullet has no web build among the packages: its sources are vendored and built here.

set(RUNNER_SYSTEM_INCLUDE "/usr/include" CACHE PATH
    "Where the Debian packages put the header-only libraries (glm, nlohmann-json, fmt, CLI11, stb, tinygltf)")
set(RUNNER_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${RUNNER_WEB_HEADERS})
foreach(entry glm nlohmann fmt CLI stb tiny_gltf.h)
  if(NOT EXISTS ${RUNNER_SYSTEM_INCLUDE}/${entry})
    message(FATAL_ERROR "The web build needs ${RUNNER_SYSTEM_INCLUDE}/${entry} (scripts/install-deps.sh --web)")
  endif()
  if(NOT EXISTS ${RUNNER_WEB_HEADERS}/${entry})
    file(CREATE_LINK ${RUNNER_SYSTEM_INCLUDE}/${entry} ${RUNNER_WEB_HEADERS}/${entry} SYMBOLIC)
  endif()
endforeach()

add_library(runner_web_headers INTERFACE)
target_include_directories(runner_web_headers SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include
                                                             ${RUNNER_WEB_HEADERS})
# fmt's compiled part comes in as headers too.
target_compile_definitions(runner_web_headers INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json ALIAS runner_web_headers)
add_library(glm::glm ALIAS runner_web_headers)
add_library(fmt::fmt ALIAS runner_web_headers)
add_library(CLI11::CLI11 ALIAS runner_web_headers)

# Bullet 3.24 (zlib licence, third_party/bullet3/LICENSE.txt): the three libraries the
# engine uses, single precision as Debian builds them.
set(RUNNER_BULLET_DIR ${CMAKE_SOURCE_DIR}/third_party/bullet3/src)
file(GLOB_RECURSE RUNNER_BULLET_SOURCES CONFIGURE_DEPENDS ${RUNNER_BULLET_DIR}/LinearMath/*.cpp
     ${RUNNER_BULLET_DIR}/BulletCollision/*.cpp ${RUNNER_BULLET_DIR}/BulletDynamics/*.cpp)
add_library(runner_bullet STATIC ${RUNNER_BULLET_SOURCES})
target_include_directories(runner_bullet SYSTEM PUBLIC ${RUNNER_BULLET_DIR})
# Not our code: its warnings are not ours to fix.
target_compile_options(runner_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS runner_bullet)
set(BULLET_INCLUDE_DIRS ${RUNNER_BULLET_DIR})

# The engine reports bad content by exceptions; WebAssembly's own are the cheap kind.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Its clang finds the coroutine library through the experimental names (web-include/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Emscripten's JavaScript optimiser needs acorn, which Debian's node-acorn puts where Node
# does not look by default.
find_path(RUNNER_ACORN_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT RUNNER_ACORN_MODULES)
  message(FATAL_ERROR "The web build needs Node's acorn module (scripts/install-deps.sh --web)")
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${RUNNER_ACORN_MODULES}")
