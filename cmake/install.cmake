# What `cmake --install` (and `make install PREFIX=...`) puts where, and the
# Debian package `cpack -G DEB` makes of it:
#
#   bin/                        the programs (QV_PROGRAMS, qvcon among them)
#   share/quorvane/sample/      the sample content qvinit writes systems from
#   share/quorvane/web/         the browser line's page (its own rule, beside this)
#   share/doc/quorvane/         README.md
#
# An installed qvinit finds qvbbs beside it and the sample content at
# share/quorvane/sample, so the tree may be moved as a whole (DESTDIR, the
# package's /usr).
install(TARGETS ${QV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/tools/sample/ DESTINATION ${QV_INSTALL_DATADIR}/sample
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-node bulletin board system with telnet and serial lines")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane is a multi-node bulletin board system.  Each node is one qvbbs\n"
    "process; callers reach it with telnet through its virtual modem qvmodem or\n"
    "through a real serial modem.  qvinit writes a working system, qvctl starts\n"
    "and stops its nodes (with systemd or without it), and qvcon attaches to a\n"
    "node's local console from any terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qvmodem's telnet callers need nothing more; the start scripts need a shell
# and date, which every Debian system has.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "logrotate")
include(CPack)
