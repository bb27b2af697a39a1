# Installation of a station and its Debian package:
#   cmake --build build --target package   ->  build/vuvavir_VERSION_ARCH.deb
#
#   /usr/lib/vuvavir/vuvavir         the program, in a folder of its own
#   /usr/lib/vuvavir/CFG -> /etc/vuvavir   cfg.ini beside the program, kept by
#                                    dpkg as a conffile (never overwritten)
#   /usr/lib/vuvavir/Report/         the station's print templates
#   /usr/bin/vuvavir, /usr/bin/vuvavir-quiosque
#   the desktop entry, the kiosk session, the icon, the documentation
include(GNUInstallDirs)

set(VUVAVIR_PASTA_PROGRAMA lib/vuvavir)
install(TARGETS vuvavir RUNTIME DESTINATION ${VUVAVIR_PASTA_PROGRAMA})
install(FILES packaging/cfg.ini DESTINATION /etc/vuvavir)
install(FILES packaging/LEIAME-Report.txt DESTINATION ${VUVAVIR_PASTA_PROGRAMA}/Report RENAME LEIAME.txt)
install(PROGRAMS packaging/vuvavir-quiosque DESTINATION bin)
install(FILES packaging/vuvavir.desktop DESTINATION share/applications)
install(FILES packaging/vuvavir-quiosque.desktop DESTINATION share/xsessions)
install(FILES resources/imagens/icone.png DESTINATION share/icons/hicolor/64x64/apps RENAME vuvavir.png)
install(FILES packaging/copyright README.md DESTINATION share/doc/vuvavir)

# Links, made here and installed as links.
set(_links ${CMAKE_BINARY_DIR}/pacote-links)
file(MAKE_DIRECTORY ${_links}/bin ${_links}/programa)
file(CREATE_LINK ../lib/vuvavir/vuvavir ${_links}/bin/vuvavir SYMBOLIC)
file(CREATE_LINK /etc/vuvavir ${_links}/programa/CFG SYMBOLIC)
install(FILES ${_links}/bin/vuvavir DESTINATION bin)
install(FILES ${_links}/programa/CFG DESTINATION ${VUVAVIR_PASTA_PROGRAMA})

# A Debian native package wants its changelog, compressed reproducibly.
string(TIMESTAMP _hoje "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/pacote-changelog
     "vuvavir (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- Vuvavir <suporte@vuvavir.com.br>  ${_hoje}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/pacote-changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/pacote-changelog)
add_custom_target(pacote_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/vuvavir)

# Manual pages, compressed as Debian wants them.
foreach(_pagina vuvavir vuvavir-quiosque)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pacote/${_pagina}.1.gz
                     COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/${_pagina}.1 > ${CMAKE_BINARY_DIR}/pacote/${_pagina}.1.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${_pagina}.1)
  list(APPEND _paginas ${CMAKE_BINARY_DIR}/pacote/${_pagina}.1.gz)
endforeach()
add_custom_target(pacote_manuais ALL DEPENDS ${_paginas})
install(FILES ${_paginas} DESTINATION share/man/man1)

file(WRITE ${CMAKE_BINARY_DIR}/pacote/conffiles "/etc/vuvavir/cfg.ini\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vuvavir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Vuvavir <suporte@vuvavir.com.br>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vuvavir <suporte@vuvavir.com.br>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-screen order terminal for restaurants and bars")
# CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vuvavir shows the map of a restaurant's tables, opens tables and order
pads, records what each one consumes and prints a kitchen ticket for every
item, on the store's own point-of-sale and store databases (SQL Server
through FreeTDS, MySQL/MariaDB, Firebird). A kiosk session starts it full
screen and brings it back if it ends unexpectedly.")
# Libraries are found by dpkg-shlibdeps; what the program loads at run time
# is named here: Qt's SQL drivers, the FreeTDS ODBC driver
# for SQL Server, Portuguese texts for Qt's own dialogs, the fonts the
# layouts name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN VUVAVIR_PACOTES_FONTES ", " _fontes)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-mysql, libqt6sql6-ibase, libqt6sql6-odbc, libqt6sql6-sqlite, tdsodbc, unixodbc, qt6-translations-l10n, ${_fontes}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xinit, xserver-xorg, x11-xserver-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/pacote/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
