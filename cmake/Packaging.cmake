# Debian packages of the program (make package, or cpack -G DEB in a build folder):
#
#   tarvel-menu       the suite menu with the course records module, the companion
#                     libraries, the user help, the desktop entry and its icon
#   tarvel-appserver  the application server and the data generator, its systemd unit, a
#                     system user (postinst), /etc/tarvel/appserver.ini, /var/lib/tarvel
#   tarvel-translation  the reference translation service, the shipped definitions in
#                     /usr/share/tarvel/translation and its systemd unit (a dynamic user)
#   tarvel-docstore   the reference document service and its systemd unit (a dynamic user,
#                     files in /var/lib/tarvel-docstore)
#
# The menu finds the module and the companions in ../lib beside its program, so they live
# together in /usr/lib/tarvel/{bin,lib} and /usr/bin/tarvel-menu links to the program (the
# program's folder is found through the link). The glyphs are compiled into the module.
# Library dependencies come from dpkg-shlibdeps; the Qt plugins the programs load at run
# time (SQL drivers, the TLS backend's OpenSSL) are named explicitly.
if(NOT TARGET tarvel-appserver)
  return()
endif()

set(TARVEL_PKG_SOURCE "${PROJECT_SOURCE_DIR}/packaging")
set(TARVEL_PKG_BUILD "${PROJECT_BINARY_DIR}/packaging")
set(TARVEL_PKG_MAINTAINER "Tarvel HCM developers <packages@tarvel.example>")
file(MAKE_DIRECTORY "${TARVEL_PKG_BUILD}")

# A changelog per package, compressed as Debian keeps them; the date follows
# SOURCE_DATE_EPOCH when set, so two builds of one tree give the same files.
function(_tarvel_package_docs package component)
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(PACKAGE "${package}")
  set(VERSION "${PROJECT_VERSION}")
  set(MAINTAINER "${TARVEL_PKG_MAINTAINER}")
  set(DATE "${date}")
  set(dir "${TARVEL_PKG_BUILD}/doc/${package}")
  file(MAKE_DIRECTORY "${dir}")
  configure_file("${TARVEL_PKG_SOURCE}/changelog.in" "${dir}/changelog" @ONLY)
  add_custom_command(OUTPUT "${dir}/changelog.gz"
    COMMAND gzip -9nc "${dir}/changelog" > "${dir}/changelog.gz"
    DEPENDS "${dir}/changelog" VERBATIM)
  add_custom_target(package-docs-${package} ALL DEPENDS "${dir}/changelog.gz")
  install(FILES "${TARVEL_PKG_SOURCE}/copyright" "${dir}/changelog.gz"
    DESTINATION share/doc/${package} COMPONENT ${component})
endfunction()

# A program's manual page, compressed as Debian keeps them.
function(_tarvel_package_manual program component)
  set(out "${TARVEL_PKG_BUILD}/man/${program}.1.gz")
  file(MAKE_DIRECTORY "${TARVEL_PKG_BUILD}/man")
  add_custom_command(OUTPUT "${out}"
    COMMAND gzip -9nc "${TARVEL_PKG_SOURCE}/man/${program}.1" > "${out}"
    DEPENDS "${TARVEL_PKG_SOURCE}/man/${program}.1" VERBATIM)
  add_custom_target(package-manual-${program} ALL DEPENDS "${out}")
  install(FILES "${out}" DESTINATION share/man/man1 COMPONENT ${component})
endfunction()

# --- the desktop part ---------------------------------------------------------------
if(TARGET tarvel-menu)
  install(TARGETS tarvel-menu RUNTIME DESTINATION lib/tarvel/bin COMPONENT desktop)
  foreach(library plugin HwParams HwError HwNota HwrGrafica HwManRepo hwsrlocal)
    if(TARGET ${library})
      install(TARGETS ${library} LIBRARY DESTINATION lib/tarvel/lib COMPONENT desktop)
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${TARVEL_PKG_BUILD}/links")
  file(CREATE_LINK ../lib/tarvel/bin/tarvel-menu "${TARVEL_PKG_BUILD}/links/tarvel-menu" SYMBOLIC)
  install(FILES "${TARVEL_PKG_BUILD}/links/tarvel-menu" DESTINATION bin COMPONENT desktop)
  install(FILES "${TARVEL_PKG_SOURCE}/desktop/tarvel-menu.desktop" DESTINATION share/applications COMPONENT desktop)
  install(FILES "${TARVEL_PKG_SOURCE}/desktop/tarvel-menu.svg" DESTINATION share/icons/hicolor/scalable/apps
    COMPONENT desktop)
  # The user help, where the program's help folder is filled from.
  if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/help")
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/help/" DESTINATION share/tarvel/help COMPONENT desktop)
  endif()
  _tarvel_package_docs(tarvel-menu desktop)
  _tarvel_package_manual(tarvel-menu desktop)
endif()

# --- the server part ----------------------------------------------------------------
install(TARGETS tarvel-appserver RUNTIME DESTINATION bin COMPONENT server)
_tarvel_package_manual(tarvel-appserver server)
if(TARGET tarvel-datagen)
  install(TARGETS tarvel-datagen RUNTIME DESTINATION bin COMPONENT server)
  _tarvel_package_manual(tarvel-datagen server)
endif()
install(FILES "${TARVEL_PKG_SOURCE}/server/tarvel-appserver.service" DESTINATION lib/systemd/system COMPONENT server)
install(FILES "${TARVEL_PKG_SOURCE}/server/appserver.ini" DESTINATION /etc/tarvel COMPONENT server)
install(DIRECTORY DESTINATION /var/lib/tarvel COMPONENT server)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION share/doc/tarvel-appserver COMPONENT server)
_tarvel_package_docs(tarvel-appserver server)

# --- the reference services ---------------------------------------------------------
# A service's program, unit, manual page and README as the package of that component.
set(TARVEL_PKG_COMPONENTS desktop server)
function(_tarvel_package_service program component)
  install(TARGETS ${program} RUNTIME DESTINATION bin COMPONENT ${component})
  install(FILES "${TARVEL_PKG_SOURCE}/${component}/${program}.service" DESTINATION lib/systemd/system
    COMPONENT ${component})
  install(FILES "${PROJECT_SOURCE_DIR}/services/${component}/README.md" DESTINATION share/doc/${program}
    COMPONENT ${component})
  _tarvel_package_manual(${program} ${component})
  _tarvel_package_docs(${program} ${component})
  set(TARVEL_PKG_COMPONENTS ${TARVEL_PKG_COMPONENTS} ${component} PARENT_SCOPE)
endfunction()
if(TARGET tarvel-translation)
  _tarvel_package_service(tarvel-translation translation)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/services/translation/definitions/" DESTINATION share/tarvel/translation
    COMPONENT translation)
endif()
if(TARGET tarvel-docstore)
  _tarvel_package_service(tarvel-docstore docstore)
endif()

# --- CPack ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VENDOR "Tarvel HCM")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TARVEL_PKG_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TARVEL_PKG_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_PKG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvel.example/")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME tarvel-menu)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "libqt6sql6-sqlite, libssl3")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "Tarvel HCM suite menu with the course records program
The menu of the Tarvel HR suite's programs and its course records
(non-formal education) module, with the suite's companion libraries and
the user help. It works on its own embedded demo database or against a
tarvel-appserver over HTTP(S).")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tarvel-appserver)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6sql6-psql, libssl3")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${TARVEL_PKG_SOURCE}/server/conffiles;${TARVEL_PKG_SOURCE}/server/postinst;${TARVEL_PKG_SOURCE}/server/prerm;${TARVEL_PKG_SOURCE}/server/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Tarvel HCM application server
The application server of the Tarvel HR suite over HTTP(S), on an SQLite
file or on PostgreSQL, run by systemd as the system user tarvel, and
tarvel-datagen, which fills a database with demo data.")

set(CPACK_DEBIAN_TRANSLATION_PACKAGE_NAME tarvel-translation)
set(CPACK_DEBIAN_TRANSLATION_PACKAGE_SECTION net)
set(CPACK_COMPONENT_TRANSLATION_DESCRIPTION "Tarvel HCM reference translation service
The translation service of the Tarvel HR suite over HTTP (SOAP 1.1): it
serves the language definitions kept per language and program under a
folder, with the English definitions of the course records program, run
by systemd as a dynamic user.")

set(CPACK_DEBIAN_DOCSTORE_PACKAGE_NAME tarvel-docstore)
set(CPACK_DEBIAN_DOCSTORE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DOCSTORE_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_DOCSTORE_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_COMPONENT_DOCSTORE_DESCRIPTION "Tarvel HCM reference document service
The document service of the Tarvel HR suite over HTTP (SOAP 1.2 with
MTOM): it keeps attachment files under a folder with their metadata in
SQLite and may record them in the suite database, run by systemd as a
dynamic user.")

include(CPack)
