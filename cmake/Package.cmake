# `cpack -G DEB`: a Debian package of what `cmake --install` lays out, under /usr:
# vestrel_<version>_amd64.deb. Its Depends come from the libraries the executables link
# (dpkg-shlibdeps), the desktop's caches of file types, desktop entries and icons are brought
# up to date by the triggers of the packages that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestrel)
set(CPACK_PACKAGE_VENDOR Brannock)
set(CPACK_PACKAGE_CONTACT "Brannock <vestrel@brannock.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop meta-search tool: search several engines at once and collect the links")
set(CPACK_PACKAGE_DESCRIPTION
    "Vestrel queries every ticked search engine for a phrase, or every phrase of a file,
harvests the links of each result page, drops excluded and duplicate links, follows
redirects and lists engine, phrase, address and status rows. The links can then be
verified or downloaded, searches saved and reopened, and the rows exported as HTML,
CSV, JSON or TSV. The window is Vestrel; vestrel-cli does the same from a terminal,
a script or a cron job.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Paths inside the package are those of a system install; DESTDIR stages them, so the desktop
# entry names /usr/bin/vestrel, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brannock.example.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws its pictures from the icon theme when there is one, and reads SVG icons.
if(VESTREL_BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")
endif()
include(CPack)
