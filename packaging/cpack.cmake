# The Debian package (`make deb`): every program of the Linux build, its man
# pages and the screen-saver host's description of the hack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Lumivane maintainers <lumivane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of soft discs and rings of colour")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "screen saver of soft discs and rings of colour\n Translucent discs and rings settle on a white page until it is full, then\n the picture shivers apart and a new one begins.  Includes the hack for\n XScreenSaver, the stand-alone X11 program and a still renderer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the programs link come from dpkg-shlibdeps; the settings
# dialog's Japanese text needs the font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_STRIP_FILES ON)
include(CPack)
