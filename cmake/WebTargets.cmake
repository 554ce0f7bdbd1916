# The web build's programs. runner-node.js is the program as `runner` without a window, run
# by Node on the real file system: it plays input scripts and the autopilot as
# `runner play --headless` does, and checks levels as `runner check` does.

file(GLOB_RECURSE RUNNER_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
add_executable(runner_node ${RUNNER_APP_SOURCES})
set_target_properties(runner_node PROPERTIES OUTPUT_NAME runner-node SUFFIX .js)
target_link_libraries(runner_node PRIVATE runner_game runner_engine CLI11::CLI11 runner_warnings)
target_compile_definitions(runner_node PRIVATE RUNNER_CONTENT_FROM_BIN="content"
                           RUNNER_VERSION="${PROJECT_VERSION}" RUNNER_NO_WINDOW)
# As for the native program in its build tree: the content beside the program.
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/content ${CMAKE_CURRENT_BINARY_DIR}/content SYMBOLIC)
# One file (the .wasm inside), so Node needs nothing beside it; the program sees the real
# file system and the real exit status.
target_link_options(runner_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)
