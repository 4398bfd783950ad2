# The Windows packages, in the build folder (part of `make windows`):
#   tamsel-VERSION-windows-x86_64.zip  both programs, README.txt, licences\
#   tamsel-VERSION-setup.exe           the same, installed by NSIS (tamsel.nsi)
set(PACKAGE_NAME tamsel-${PROJECT_VERSION}-windows-x86_64)
set(STAGE ${CMAKE_BINARY_DIR}/stage/${PACKAGE_NAME})
set(ZIP_FILE ${CMAKE_BINARY_DIR}/${PACKAGE_NAME}.zip)
set(SETUP_FILE ${CMAKE_BINARY_DIR}/tamsel-${PROJECT_VERSION}-setup.exe)
set(NOTICES ${TAMSEL_WINDOWS_DEPS}/notices)
set(STAGE_STAMP ${CMAKE_BINARY_DIR}/stage/${PACKAGE_NAME}.stamp)

find_program(ZIP zip REQUIRED)
find_program(MAKENSIS makensis REQUIRED)

add_custom_command(
  OUTPUT ${STAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${STAGE} -DVERSION=${PROJECT_VERSION} -DREADME=${WINDOWS_PACKAGING}/README.txt
          -DNOTICES=${NOTICES} -DTAMSEL_LICENCE=${CMAKE_SOURCE_DIR}/packaging/copyright
          -DPROGRAMS=$<TARGET_FILE:tamsel>|$<TARGET_FILE:tamsel-blk> -P ${WINDOWS_PACKAGING}/stage.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${STAGE_STAMP}
  DEPENDS tamsel tamsel-blk ${WINDOWS_PACKAGING}/stage.cmake ${WINDOWS_PACKAGING}/README.txt
          ${CMAKE_SOURCE_DIR}/packaging/copyright ${NOTICES}/SDL2.txt ${NOTICES}/libpng.txt ${NOTICES}/zlib.txt
          ${NOTICES}/winpthreads.txt
  COMMENT "Staging the Windows packages' contents"
  VERBATIM)

add_custom_command(
  OUTPUT ${ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZIP_FILE}
  COMMAND ${ZIP} -q -X -r ${ZIP_FILE} ${PACKAGE_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/stage
  DEPENDS ${STAGE_STAMP}
  COMMENT "Zipping ${PACKAGE_NAME}.zip"
  VERBATIM)

add_custom_command(
  OUTPUT ${SETUP_FILE}
  COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${STAGE} -DOUTFILE=${SETUP_FILE}
          -DICON=${ICON_FILE} ${WINDOWS_PACKAGING}/tamsel.nsi
  DEPENDS ${STAGE_STAMP} ${WINDOWS_PACKAGING}/tamsel.nsi ${ICON_FILE}
  COMMENT "Making the installer tamsel-${PROJECT_VERSION}-setup.exe"
  VERBATIM)

add_custom_target(windows_packages ALL DEPENDS ${ZIP_FILE} ${SETUP_FILE})
