# What "cmake --install" puts where: the program, the launcher and the simulated device, their
# manual pages, shell completion, and the documents with a commented example of the settings
# and the sample files.
include(GNUInstallDirs)

if(WIN32)
  # One folder, as the installer lays it out: the program, its documents, and the examples
  # with the parent program that creates the log's three pipes.
  install(TARGETS orvaneflash RUNTIME DESTINATION .)
  install(FILES README.md NEWS.md DESTINATION .)
  install(FILES docs/program.md docs/events.md DESTINATION docs)
  install(FILES docs/examples/orvaneflash.INI tests/win32/flash_parent.cpp DESTINATION examples)
  install(FILES samples/orvaneflash.INI samples/flash509.bin samples/source509.bin
          DESTINATION examples/sample)
  return()
endif()

set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvaneflash)

install(TARGETS orvaneflash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvaneflash-line)
  install(TARGETS orvaneflash-line RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET orvaneflash-devsim)
  install(TARGETS orvaneflash-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES README.md NEWS.md DESTINATION ${ORVANE_DOC_DIR})
# The references the README leads to, where its links find them.
install(FILES docs/program.md docs/line.md docs/database.md docs/events.md docs/events.schema.json
        DESTINATION ${ORVANE_DOC_DIR}/docs)
install(FILES docs/examples/orvaneflash.INI DESTINATION ${ORVANE_DOC_DIR}/examples)
# What the simulated device takes, so that the manual pages' example runs in an empty folder.
install(FILES samples/orvaneflash.INI samples/flash509.bin samples/source509.bin
        DESTINATION ${ORVANE_DOC_DIR}/examples/sample)

if(UNIX)
  # Manual pages are installed compressed, without a time stamp in the archive.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  function(orvane_install_manual_page page)
    set(man_source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
    set(man_copy ${PROJECT_BINARY_DIR}/docs/${page}.1)
    add_custom_command(
      OUTPUT ${man_copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${man_source} ${man_copy}
      COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${man_copy}
      DEPENDS ${man_source}
      VERBATIM)
    add_custom_target(${page}_manual ALL DEPENDS ${man_copy}.gz)
    install(FILES ${man_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endfunction()

  # The programs a person types, with their completion.
  set(manual_pages orvaneflash)
  if(TARGET orvaneflash-line)
    list(APPEND manual_pages orvaneflash-line)
  endif()
  foreach(page ${manual_pages})
    orvane_install_manual_page(${page})
    install(FILES completions/${page}.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${page})
  endforeach()
  if(TARGET orvaneflash-devsim)
    orvane_install_manual_page(orvaneflash-devsim)
  endif()
endif()
