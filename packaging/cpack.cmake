# The Debian package (`make deb`): every program of the Linux build, its man
# pages, the screen-saver hosts' files, the copyright file and the changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LUMIVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of soft discs and rings of colour")
# The body alone: CPack puts the summary above it and indents every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Translucent discs and rings settle on a white page until it is full, then
the picture shivers apart and a new one begins.  Includes the hack for
XScreenSaver, xsecurelock and mate-screensaver, the stand-alone program for
X11 and Wayland compositors with layer surfaces, with its settings dialog,
and a still renderer.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LUMIVANE_HOME_PAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The hosts' folders are absolute: installed below the package's root, not
# into this machine's /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the programs link come from dpkg-shlibdeps.  The settings
# dialog's Japanese captions look best in the IPA gothic and read in any
# Japanese gothic; with none at all the dialog still works, its two button
# captions drawn as empty boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock | mate-screensaver")
set(CPACK_STRIP_FILES ON)
include(CPack)
