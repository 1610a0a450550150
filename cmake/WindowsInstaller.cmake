# CPack's "External" step of a Windows build: the installer, an MSI made with wixl from what
# the install step staged (packaging/windows/orvaneflash.wxs), signed with osslsigncode when
# a certificate and its key are given:
#   cpack -D ORVANE_SIGN_CERT=cert.pem -D ORVANE_SIGN_KEY=key.pem
# Run by cpack with its variables set; the MSI lands in CPACK_PACKAGE_DIRECTORY.
find_program(WIXL wixl REQUIRED)
file(GLOB_RECURSE staged_program "${CPACK_TEMPORARY_DIRECTORY}/orvaneflash.exe")
if(NOT staged_program)
  message(FATAL_ERROR "nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
get_filename_component(stage "${staged_program}" DIRECTORY)
# Windows Installer compares the first three numbers of a version only.
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" msi_version "${CPACK_PACKAGE_VERSION}")
set(msi "${CPACK_PACKAGE_DIRECTORY}/orvaneflash-${CPACK_PACKAGE_VERSION}-${CPACK_ORVANE_MSI_ARCH}.msi")
execute_process(
  COMMAND ${WIXL} -a ${CPACK_ORVANE_MSI_ARCH} -D Version=${msi_version} -D Win64=${CPACK_ORVANE_MSI_WIN64}
          -D ProgramFilesFolder=${CPACK_ORVANE_MSI_PROGRAM_FILES} -o ${msi} ${CPACK_ORVANE_MSI_SOURCE}
  WORKING_DIRECTORY "${stage}"
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${msi}")
endif()
if(ORVANE_SIGN_CERT OR ORVANE_SIGN_KEY)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  execute_process(
    COMMAND ${OSSLSIGNCODE} sign -certs ${ORVANE_SIGN_CERT} -key ${ORVANE_SIGN_KEY}
            -n OrvaneFlash -h sha256 -in ${msi} -out ${msi}.signed
    RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR "osslsigncode could not sign ${msi}")
  endif()
  file(RENAME ${msi}.signed ${msi})
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
