# What "cmake --install" puts where: the program and the simulated device, their manual pages,
# shell completion, and the documents with a commented example of the settings and the
# sample files.
include(GNUInstallDirs)

set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvaneflash)

install(TARGETS orvaneflash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvaneflash-devsim)
  install(TARGETS orvaneflash-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES README.md NEWS.md DESTINATION ${ORVANE_DOC_DIR})
install(FILES docs/examples/orvaneflash.INI DESTINATION ${ORVANE_DOC_DIR}/examples)
# What the simulated device takes, so that the manual pages' example runs in an empty folder.
install(FILES samples/orvaneflash.INI samples/flash509.bin samples/source509.bin
        DESTINATION ${ORVANE_DOC_DIR}/examples/sample)

if(UNIX)
  # Manual pages are installed compressed, without a time stamp in the archive.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(man_pages orvaneflash.1)
  if(TARGET orvaneflash-devsim)
    list(APPEND man_pages orvaneflash-devsim.1)
  endif()
  set(man_outputs)
  foreach(page IN LISTS man_pages)
    set(man_source ${PROJECT_SOURCE_DIR}/docs/${page})
    set(man_copy ${PROJECT_BINARY_DIR}/docs/${page})
    add_custom_command(
      OUTPUT ${man_copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${man_source} ${man_copy}
      COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${man_copy}
      DEPENDS ${man_source}
      VERBATIM)
    list(APPEND man_outputs ${man_copy}.gz)
  endforeach()
  add_custom_target(orvaneflash_manual ALL DEPENDS ${man_outputs})
  install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES completions/orvaneflash.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME orvaneflash)
endif()
