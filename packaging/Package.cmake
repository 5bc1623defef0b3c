# The Debian package (cpack -G DEB in the build folder): the program, varnel-migrate, varnel-gen and
# varnel-web in /opt/varnel beside the files they read (Rep/, Skin/, Dev/), commands in /usr/bin, a desktop entry with
# the Chinese name and an icon. It depends on the client libraries only: the database server is
# tools/server-setup.sh's. The shop's data is never in the package's folders, so removing the package
# keeps it. An upgraded program upgrades a shop's file at its first start, after a checked backup; a
# server's tables belong to their owner role, so there tools/server-setup.sh --upgrade does it.
set(VARNEL_PREFIX opt/varnel)
install(TARGETS varnel varnel-migrate varnel-gen varnel-web RUNTIME DESTINATION ${VARNEL_PREFIX})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime/ DESTINATION ${VARNEL_PREFIX})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/package.ini DESTINATION ${VARNEL_PREFIX})
# The links are made at configure time, before anything else has made this folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
foreach(command varnel varnel-migrate varnel-gen varnel-web)
    file(CREATE_LINK /${VARNEL_PREFIX}/${command} ${CMAKE_BINARY_DIR}/packaging/${command} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${command} DESTINATION usr/bin)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/varnel.desktop DESTINATION usr/share/applications)
# The phone pages as a service, left for the shop to enable once its options are set.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/varnel-web.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/varnel-web.default DESTINATION etc/default RENAME varnel-web)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/varnel.png DESTINATION usr/share/icons/hicolor/256x256/apps)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION usr/share/doc/varnel OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Varnel汽车维修管理系统: repair orders, receivables and customers for a small car-repair shop")
set(CPACK_PACKAGE_CONTACT "Varnel <support@varnel.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the executables link, found by dpkg-shlibdeps; then what they load or run by name: Qt's
# SQL drivers, its Chinese texts, the fonts (and the one for rare characters), the pinyin phrase
# dictionary, and pg_dump/pg_restore for the server's backups.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-wqy-microhei, fonts-babelstone-han, rime-data-pinyin-simp, postgresql-client")
# The service's options are the shop's: an upgrade keeps them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
include(CPack)
