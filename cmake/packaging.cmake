# Every install rule, and the packages CPack makes from them: on Linux a .deb laid out
# as the FHS asks, on Windows a portable ZIP and a per-user NSIS installer with
# everything in one folder, where the window's text looks for README.TXT.
include(GNUInstallDirs)

if(WIN32)
  set(bin_dir .)
  set(doc_dir .)
else()
  set(bin_dir ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vostrel)
endif()

# Builds without the window (-DVOSTREL_UI=OFF, as the fuzz preset) still package; the
# Windows preset builds the window, vostrel.exe.
if(TARGET vostrel)
  install(TARGETS vostrel RUNTIME DESTINATION ${bin_dir})
endif()
install(TARGETS vostrel-cli RUNTIME DESTINATION ${bin_dir})

# Who answers for the package: the project itself at a role address, which a distributor
# sets to its own.
set(VOSTREL_MAINTAINER "The Vostrel developers <vostrel@example.org>"
    CACHE STRING "The .deb's Maintainer: a name and an address in <>")

# Debian's changelog of a native package, written from CHANGELOG.md and compressed as
# Debian asks.
function(vostrel_debian_changelog output)
  set(markdown ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  set(script ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.awk)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${markdown} ${script})
  get_filename_component(dir ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(
    COMMAND awk -v package=vostrel -v "maintainer=${VOSTREL_MAINTAINER}" -f ${script} ${markdown}
    COMMAND gzip -9n
    OUTPUT_FILE ${output} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The Debian changelog could not be written from CHANGELOG.md")
  endif()
endfunction()

# A program's manual pages, Russian and English, written from what its --help prints each
# time it is built (cmake/manual.sh); the templates in messages/manual/ hold the rest.
function(vostrel_manual target)
  # The page belongs to the package, whose prefix is /usr.
  set(guide /usr/${CMAKE_INSTALL_DATADIR}/vostrel/README.TXT)
  set(pages "")
  foreach(language ru en)
    set(suffix .${language})
    set(folder ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    if(language STREQUAL "en")
      set(suffix "")
      set(folder ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    set(template ${PROJECT_SOURCE_DIR}/messages/manual/${target}${suffix}.1.in)
    set(page ${PROJECT_BINARY_DIR}/manual/${language}/${target}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual/${language}
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/manual.sh ${template} $<TARGET_FILE:${target}>
              ${PROJECT_VERSION} ${guide} ${page}
      DEPENDS ${target} ${template} ${PROJECT_SOURCE_DIR}/cmake/manual.sh
      COMMENT "Writing the manual page of ${target} (${language}) from its --help"
      VERBATIM)
    install(FILES ${page} DESTINATION ${folder})
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(${target}_manual ALL DEPENDS ${pages})
endfunction()

set(guide ${PROJECT_SOURCE_DIR}/README.TXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${guide} ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  # Every Notepad shows a UTF-8 file with a BOM and CRLF line ends correctly.
  file(READ ${guide} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 bom)
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/README.TXT "${bom}${text}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.TXT DESTINATION ${doc_dir})
  # The licence with CRLF too, which the oldest Notepad needs; it stays ASCII.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/LICENSE.TXT "${licence}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.TXT DESTINATION ${doc_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.ico DESTINATION ${bin_dir}
          RENAME vostrel.ico)
else()
  # The window points to the guide in the program's own data folder: a minimal or
  # container image drops /usr/share/doc, which no program may rely on. The folder of
  # documents keeps its copy, where a reader of the package looks.
  install(FILES ${guide} DESTINATION ${CMAKE_INSTALL_DATADIR}/vostrel)
  install(FILES ${guide} DESTINATION ${doc_dir})
  vostrel_debian_changelog(${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})
  # Debian's machine-readable copyright file, its licence text taken from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: vostrel\n\n"
       "Files: *\nCopyright: 2026 The Vostrel developers\nLicense: Expat\n ${licence}\n")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})
  # The pages are written by running the programs, which a cross-build cannot.
  if(NOT CMAKE_CROSSCOMPILING)
    vostrel_manual(vostrel-cli)
    if(TARGET vostrel)
      vostrel_manual(vostrel)
    endif()
  endif()
  if(TARGET vostrel)
    install(FILES ${PROJECT_SOURCE_DIR}/ui/vostrel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME vostrel.png)
  endif()
endif()

set(CPACK_PACKAGE_NAME vostrel)
set(CPACK_PACKAGE_VENDOR "The Vostrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vostrel)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
# Read by cpack_options.cmake, which sees only CPACK_ variables.
if(TARGET vostrel)
  set(CPACK_VOSTREL_WINDOW ON)
else()
  set(CPACK_VOSTREL_WINDOW OFF)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_NSIS_PACKAGE_NAME "Vostrel for S-12")
  set(CPACK_NSIS_DISPLAY_NAME "Vostrel for S-12 ${PROJECT_VERSION}")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.ico)
  # Our own installer script: per user, with no administrator rights asked for.
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOSTREL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Restores the billing data of an S-12 telephone exchange when the transfer
command was given twice: merges the records of the AMA files concerned into
one 800.fil in the exchange's block layout. A window, vostrel, and a command
line program, vostrel-cli, for batch use.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window's stand-in for the classic Windows dialog font, without which Memo1 and
  # Memo2 rewrap and lose their last lines, and Qt's Russian texts, without which the open
  # dialog speaks English beside its Russian columns; the libraries found are added.
  if(TARGET vostrel)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
  endif()
  # What opens the guide from the menu entry with the desktop's own viewer.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()

include(CPack)
