# What "cmake --install" puts where: the program and the simulated device, the manual page,
# shell completion, and the documents with a commented example of the settings.
include(GNUInstallDirs)

set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvaneflash)

install(TARGETS orvaneflash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvaneflash-devsim)
  install(TARGETS orvaneflash-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES README.md NEWS.md DESTINATION ${ORVANE_DOC_DIR})
install(FILES docs/examples/orvaneflash.INI DESTINATION ${ORVANE_DOC_DIR}/examples)

if(UNIX)
  # Manual pages are installed compressed, without a time stamp in the archive.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(man_source ${PROJECT_SOURCE_DIR}/docs/orvaneflash.1)
  set(man_copy ${PROJECT_BINARY_DIR}/docs/orvaneflash.1)
  add_custom_command(
    OUTPUT ${man_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${man_source} ${man_copy}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${man_copy}
    DEPENDS ${man_source}
    VERBATIM)
  add_custom_target(orvaneflash_manual ALL DEPENDS ${man_copy}.gz)
  install(FILES ${man_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES completions/orvaneflash.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME orvaneflash)
endif()
