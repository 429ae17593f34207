# The Debian package: both programs, the desktop entry, the MIME type, the
# icons and the man page, as the install() rules of each folder give them.
# Made from a release build with `cpack -G DEB` (scripts/package does both).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirel2lekto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mirel2lekto")
set(CPACK_PACKAGE_CONTACT "mirel2lekto maintainers <maintainers@mirel2lekto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Convert Mirel recipe files into PalmDoc e-books")
set(CPACK_PACKAGE_DESCRIPTION "\
Turns recipe files (.rci) of the Japanese recipe application Mirel into
PalmDoc e-books (.prc) that the Lekto reader shows with a table of contents.
mirel2lekto is a small window that takes dropped recipe files, and rci2prc
converts many files and folders from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, as dpkg-shlibdeps finds them
# (dpkg-dev), plus what the window needs at run time without linking it: the
# Japanese Gothic font and Qt's Japanese dialog texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(M2L_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
endif()

include(CPack)
