# What `cmake --install` puts in place, and the Debian package made of it with CPack.
# The version everywhere is the project's own (project(... VERSION ...)).
include(GNUInstallDirs)

set(SLINGER_AUTHOR "The Slingerpotvast developers")
set(SLINGER_MAINTAINER_EMAIL "maintainers@users.noreply.c-seed-2750d2ed.example"
    CACHE STRING "Address of the maintainers in the Debian package and the FreeDOS metadata")
set(SLINGER_MAINTAINER "${SLINGER_AUTHOR} <${SLINGER_MAINTAINER_EMAIL}>")
set(SLINGER_PRIMARY_SITE "" CACHE STRING "Where releases are published, if anywhere (LSM, Debian Homepage)")
# Both follow SOURCE_DATE_EPOCH when it is set (scripts/release.sh sets the last commit's time).
string(TIMESTAMP SLINGER_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SLINGER_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(packaging_in ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# Man page and changelog gzipped as Debian wants them (-n: no name or time inside).
set(man_page ${packaging_out}/slingerpotvast.1)
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/doc/slingerpotvast.1 -DOUTPUT=${man_page}
          -DVERSION=${PROJECT_VERSION} -DDATE=${SLINGER_RELEASE_DATE} -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
  COMMAND gzip -9nf ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/slingerpotvast.1 ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Man page"
  VERBATIM)
configure_file(${packaging_in}/changelog.in ${packaging_out}/changelog-text @ONLY)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging_out}/changelog-text ${packaging_out}/changelog
  COMMAND gzip -9nf ${packaging_out}/changelog
  DEPENDS ${packaging_out}/changelog-text
  VERBATIM)
add_custom_target(slinger_docs ALL DEPENDS ${man_page}.gz ${packaging_out}/changelog.gz)

# The machine-readable Debian copyright file, made from LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license_text}")
set(SLINGER_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license_body "${license_text}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body " ${license_body}")
file(WRITE ${packaging_out}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: slingerpotvast

Files: *
Copyright: ${SLINGER_COPYRIGHT}
License: Expat
${license_body}
")

# The FreeDOS package's metadata and read-me (scripts/release.sh converts the read-me
# to code page 437 with CR LF).
# Aligned with the other fields; nothing after the colon while there is no site.
if(SLINGER_PRIMARY_SITE)
  set(SLINGER_LSM_PRIMARY_SITE "   ${SLINGER_PRIMARY_SITE}")
endif()
configure_file(${packaging_in}/SLINGER.LSM.in ${packaging_out}/SLINGER.LSM @ONLY NEWLINE_STYLE CRLF)
configure_file(${packaging_in}/leesmij.txt.in ${packaging_out}/leesmij.txt @ONLY)
file(WRITE ${packaging_out}/version "${PROJECT_VERSION}\n")

install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET slinger_com)
  install(FILES ${SLINGER_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/slingerpotvast)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slingerpotvast)
set(CPACK_PACKAGE_VENDOR "${SLINGER_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${SLINGER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the programs resident in a DOS machine's memory")
set(CPACK_PACKAGE_DESCRIPTION
"Slingerpotvast walks the DOS chain of memory control blocks, lists the
resident application programs with their sizes, and shows for each one its
path, PSP and environment segments, environment strings and command-line
parameters. It talks to its user in Dutch.

slingerpotvast runs it in a terminal on a simulated PC whose memory is a DOS
memory image: a built-in demo machine, or a raw dump of a real machine or an
emulator. The real-mode DOS program, SLINGER.COM (386 or later), is in
/usr/share/slingerpotvast, to copy to a DOS machine or an emulator.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(SLINGER_PRIMARY_SITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SLINGER_PRIMARY_SITE}")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
