# What `cmake --install` puts where, and the Debian package CPack makes from it.

# The program finds its content through this path from its own folder, so an installed
# tree keeps working wherever it is moved.
set(RUNNER_CONTENT_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/runner/content)
file(RELATIVE_PATH RUNNER_CONTENT_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${RUNNER_CONTENT_INSTALL_DIR})
target_compile_definitions(runner PRIVATE RUNNER_CONTENT_FROM_BIN="${RUNNER_CONTENT_FROM_BIN}")

install(TARGETS runner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY content/ DESTINATION ${RUNNER_CONTENT_INSTALL_DIR})
# The installed program checks the installed content once, here, and records it beside the
# content (share/runner/content.check): its starts take that record instead of loading every
# scene while the program and the content are the ones it names (docs/architecture.md, "The
# check at start"). The game only reads it. Content that fails the check fails the install.
install(CODE "
  set(runner_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(runner_content \"\${runner_root}/${RUNNER_CONTENT_INSTALL_DIR}\")
  execute_process(COMMAND \"\${runner_root}/${CMAKE_INSTALL_BINDIR}/runner\" verify
                          --content \"\${runner_content}\" RESULT_VARIABLE runner_verified)
  if(NOT runner_verified EQUAL 0)
    message(FATAL_ERROR \"The installed content does not pass its check (runner verify)\")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${runner_content}.check\")
")
# Manual pages go in compressed, as Debian's policy asks (man reads them so everywhere);
# -n leaves the time out, so the same page gives the same file.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/runner.6.gz
                   COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/runner.6 > runner.6.gz
                   DEPENDS packaging/runner.6 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                   VERBATIM)
add_custom_target(runner_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/runner.6.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/runner.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/runner)
install(FILES packaging/runner.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME runner)
install(FILES packaging/runner.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/runner.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME runner)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Runner developers <runner@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The runtime libraries come from the program's own links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface labels use DejaVu when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_PACKAGE_DESCRIPTION
    "The character runs along the level on its own; one finger (or the mouse) drags to reshape it and to shift it sideways. Plays in a window, or headless with a built-in autopilot or a scripted input.")
include(CPack)
