# Included from the top-level CMakeLists.txt (CPack's `package` target belongs to the top of the
# build), after desktop/ has set up the install rules.
#
# The Debian package: ostrel_<version>_amd64.deb, its dependencies found by dpkg-shlibdeps. The
# WebEngine helper process and the SVG image plugin are loaded at run time, not linked, so they are
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR Brimlow)
set(CPACK_PACKAGE_CONTACT "Brimlow <support@brimlow.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "e-mail message file viewer and converter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ostrel opens e-mail message files (.eml, Outlook .msg, TNEF, mbox) without a mail account,
shows their text, original, parts and attachments, and converts them to HTML, text and PDF.
ostrel-cli does the same from a shell without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brimlow.example/)
set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
if(TARGET ostrel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6")
endif()
include(CPack)
