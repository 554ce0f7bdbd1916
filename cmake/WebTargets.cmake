# The web build's programs. runner-node.js is the program as `runner` without a window, run
# by Node on the real file system: it plays input scripts and the autopilot as
# `runner play --headless` does, and checks levels as `runner check` does.

# The programs' identity (engine/host/ProgramIdentity.h): a digest of the objects that give
# a content check its verdict, made again whenever one of them changes.
set(RUNNER_WEB_OBJECTS ${CMAKE_CURRENT_BINARY_DIR}/web-identity-objects.txt)
set(RUNNER_WEB_IDENTITY ${CMAKE_CURRENT_BINARY_DIR}/web-identity.cpp)
file(GENERATE OUTPUT ${RUNNER_WEB_OBJECTS}
     CONTENT "$<JOIN:$<TARGET_OBJECTS:runner_engine>,\n>\n$<JOIN:$<TARGET_OBJECTS:runner_game>,\n>\n$<TARGET_FILE:runner_bullet>\n")
add_custom_command(OUTPUT ${RUNNER_WEB_IDENTITY}
                   COMMAND ${CMAKE_COMMAND} -DOBJECTS=${RUNNER_WEB_OBJECTS}
                           -DOUTPUT=${RUNNER_WEB_IDENTITY} -P ${CMAKE_SOURCE_DIR}/cmake/WebIdentity.cmake
                   DEPENDS $<TARGET_OBJECTS:runner_engine> $<TARGET_OBJECTS:runner_game> runner_bullet
                           ${RUNNER_WEB_OBJECTS} ${CMAKE_SOURCE_DIR}/cmake/WebIdentity.cmake
                   VERBATIM)
add_library(runner_web_identity OBJECT ${RUNNER_WEB_IDENTITY})
target_include_directories(runner_web_identity PRIVATE ${CMAKE_SOURCE_DIR})

file(GLOB_RECURSE RUNNER_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(FILTER RUNNER_APP_SOURCES EXCLUDE REGEX "app/web/")
# stb's implementations are the shared drawing's; the level maps write PNGs too.
add_executable(runner_node ${RUNNER_APP_SOURCES} engine/host/gl/StbImpl.cpp)
set_target_properties(runner_node PROPERTIES OUTPUT_NAME runner-node SUFFIX .js)
target_link_libraries(runner_node PRIVATE runner_game runner_engine runner_web_identity CLI11::CLI11
                      runner_warnings)
target_compile_definitions(runner_node PRIVATE RUNNER_CONTENT_FROM_BIN="content"
                           RUNNER_VERSION="${PROJECT_VERSION}" RUNNER_NO_WINDOW)
# As for the native program in its build tree: the content beside the program.
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/content ${CMAKE_CURRENT_BINARY_DIR}/content SYMBOLIC)
# One file (the .wasm inside), so Node needs nothing beside it; the program sees the real
# file system and the real exit status.
target_link_options(runner_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)

# The content's check, made by the Node program (the engine and the game of the page, with
# its identity) as `runner verify` makes it: content.check beside content/, which the page
# carries beside its /content and takes at its start while its content is the content
# checked here. Content that fails the check fails the build.
file(GLOB_RECURSE RUNNER_CONTENT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set(RUNNER_WEB_RECORD ${CMAKE_CURRENT_BINARY_DIR}/content.check)
# Node itself: the toolchain's emulator adds an option that Node 20 refuses.
find_program(RUNNER_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${RUNNER_WEB_RECORD}
                   COMMAND ${RUNNER_NODE} $<TARGET_FILE:runner_node> verify
                           --content ${CMAKE_CURRENT_BINARY_DIR}/content
                   DEPENDS runner_node ${RUNNER_CONTENT_FILES} VERBATIM)
# The page's content: one copy of the content, checked as above and packed with its record
# into runner.data, so the record is of exactly the content it comes with (the page takes it
# sealed, without reading the files it names again).
set(RUNNER_PAGE_CONTENT ${CMAKE_CURRENT_BINARY_DIR}/page/content)
set(RUNNER_PAGE_RECORD ${CMAKE_CURRENT_BINARY_DIR}/page/content.check)
add_custom_command(OUTPUT ${RUNNER_PAGE_RECORD}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/page
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/content
                           ${RUNNER_PAGE_CONTENT}
                   COMMAND ${RUNNER_NODE} $<TARGET_FILE:runner_node> verify
                           --content ${RUNNER_PAGE_CONTENT}
                   DEPENDS runner_node ${RUNNER_CONTENT_FILES} VERBATIM)
add_custom_target(runner_web_content_check ALL DEPENDS ${RUNNER_WEB_RECORD} ${RUNNER_PAGE_RECORD})

# The scale level's frames under Node, as scale_frames times them natively.
add_executable(scale_frames_node bench/scale_frames.cpp bench/ScaleLevel.cpp)
set_target_properties(scale_frames_node PROPERTIES OUTPUT_NAME scale-frames SUFFIX .js)
target_link_libraries(scale_frames_node PRIVATE runner_game runner_engine runner_web_identity
                      CLI11::CLI11 runner_warnings)
target_link_options(scale_frames_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)

# Start-up under Node, with the build's record of the content (bench/start_times.cpp).
add_executable(start_times_node bench/start_times.cpp)
set_target_properties(start_times_node PROPERTIES OUTPUT_NAME start-times SUFFIX .js)
target_link_libraries(start_times_node PRIVATE runner_game runner_engine runner_web_identity
                      CLI11::CLI11 runner_warnings)
target_compile_definitions(start_times_node PRIVATE
                           START_TIMES_CONTENT="${CMAKE_CURRENT_BINARY_DIR}/content")
target_link_options(start_times_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)
add_dependencies(start_times_node runner_web_content_check)

# Dear ImGui 1.86 (MIT licence, third_party/imgui/LICENSE.txt), the version Debian ships for
# the window: the core and the OpenGL 3 back end, which draws with WebGL 2 here.
set(RUNNER_IMGUI_DIR ${CMAKE_SOURCE_DIR}/third_party/imgui)
add_library(runner_imgui STATIC ${RUNNER_IMGUI_DIR}/imgui.cpp ${RUNNER_IMGUI_DIR}/imgui_draw.cpp
            ${RUNNER_IMGUI_DIR}/imgui_tables.cpp ${RUNNER_IMGUI_DIR}/imgui_widgets.cpp
            ${RUNNER_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(runner_imgui SYSTEM PUBLIC ${RUNNER_IMGUI_DIR})
target_compile_options(runner_imgui PRIVATE -w)

# The page: the shared GL drawing and the browser host, in build/web/ with its shell.
file(GLOB RUNNER_GL_SOURCES CONFIGURE_DEPENDS engine/host/gl/*.cpp engine/host/web/*.cpp)
set(RUNNER_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web)
set(RUNNER_PAGE_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
add_executable(runner_page ${RUNNER_GL_SOURCES} app/web/BrowserMain.cpp app/SoundCues.cpp
               app/RestartLevel.cpp)
set_target_properties(runner_page PROPERTIES OUTPUT_NAME runner SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${RUNNER_PAGE_DIR})
target_link_libraries(runner_page PRIVATE runner_game runner_engine runner_web_identity runner_imgui
                      runner_warnings)
# SHELL: keeps CMake from folding the repeated --preload-file into one.
set(RUNNER_PAGE_PRELOAD "SHELL:--preload-file ${RUNNER_PAGE_CONTENT}@/content"
                        "SHELL:--preload-file ${RUNNER_PAGE_RECORD}@/content.check")
add_dependencies(runner_page runner_web_content_check)
if(EXISTS ${RUNNER_PAGE_FONT})
  # The labels' vector font, where the window finds it.
  list(APPEND RUNNER_PAGE_PRELOAD "SHELL:--preload-file ${RUNNER_PAGE_FONT}@${RUNNER_PAGE_FONT}")
endif()
target_link_options(runner_page PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2
                    -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
                    -sFORCE_FILESYSTEM=1 -lidbfs.js
                    "-sEXPORTED_FUNCTIONS=_main,_RunnerStart,_RunnerProbe"
                    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString" ${RUNNER_PAGE_PRELOAD})
# Relink when the content or its check changes, since both are packed into runner.data.
set_property(TARGET runner_page APPEND PROPERTY LINK_DEPENDS ${RUNNER_CONTENT_FILES}
                                                             ${RUNNER_PAGE_RECORD})
# The shell: the page, its manifest and icon, the service worker.
foreach(file index.html manifest.webmanifest sw.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${RUNNER_PAGE_DIR}/${file} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/runner.svg ${RUNNER_PAGE_DIR}/runner.svg COPYONLY)
