set(CPACK_PACKAGE_NAME orvaneflash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  # The Windows build's package is its installer (cmake/WindowsInstaller.cmake).
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_ORVANE_MSI_SOURCE ${PROJECT_SOURCE_DIR}/packaging/windows/orvaneflash.wxs)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_ORVANE_MSI_ARCH x64)
    set(CPACK_ORVANE_MSI_WIN64 yes)
    set(CPACK_ORVANE_MSI_PROGRAM_FILES ProgramFiles64Folder)
  else()
    set(CPACK_ORVANE_MSI_ARCH x86)
    set(CPACK_ORVANE_MSI_WIN64 no)
    set(CPACK_ORVANE_MSI_PROGRAM_FILES ProgramFilesFolder)
  endif()
  include(CPack)
  return()
endif()
# The Debian package (scripts/package.sh): what "cmake --install" installs, under /usr, with
# the library dependencies that dpkg-shlibdeps finds in the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reprogram the flash of a Tarnwick device over a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "OrvaneFlash wakes a Tarnwick device on a serial port and answers its requests with
XMODEM transfers of the algorithm file, a parameter block and the image blocks. It runs for
a person at a terminal or unattended under a script, with a log on standard output and an
exit status that says how far a run got. orvaneflash-line flashes many ports at once,
each with its own run, with a live table, retries, a summary and an SQLite journal of every
attempt. A simulated device, orvaneflash-devsim, is included for trying it without
hardware.")
set(ORVANE_PACKAGE_MAINTAINER "OrvaneFlash maintainers <maintainers@orvaneflash.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
