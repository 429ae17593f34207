# The Debian package: both programs, the desktop entry, the MIME type, the
# icons, the man pages (English and Japanese), the Japanese message
# catalogue, the copyright file and the changelog, as the install()
# rules of each folder and of this file give them. Made from a release build
# with `cpack -G DEB` (scripts/package does both).

# The man pages and the package's changelog are installed compressed, as
# Debian wants them; gzip -n keeps no name or time, so a rebuild gives the
# same bytes.
find_program(M2L_GZIP gzip REQUIRED)
set(m2l_compressed_dir ${CMAKE_BINARY_DIR}/compressed)
set(m2l_compressed)
# m2l_install_compressed(SOURCE NAME DESTINATION): SOURCE as NAME.gz (NAME may
# hold a folder, to keep two files of one name apart).
function(m2l_install_compressed source name destination)
  set(copy ${m2l_compressed_dir}/${name})
  get_filename_component(copy_dir ${copy} DIRECTORY)
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${copy_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${M2L_GZIP} -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  set(m2l_compressed ${m2l_compressed} ${copy}.gz PARENT_SCOPE)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

m2l_install_compressed(${PROJECT_SOURCE_DIR}/docs/rci2prc.1 rci2prc.1 ${CMAKE_INSTALL_MANDIR}/man1)
# The Japanese pages beside them, where man finds them under a Japanese
# locale: build outputs, made from the English ones (po/CMakeLists.txt).
m2l_install_compressed(${M2L_JA_MAN_DIR}/rci2prc.1 ja/rci2prc.1 ${CMAKE_INSTALL_MANDIR}/ja/man1)
if(M2L_GUI)
  m2l_install_compressed(${PROJECT_SOURCE_DIR}/docs/mirel2lekto.1 mirel2lekto.1
                         ${CMAKE_INSTALL_MANDIR}/man1)
  m2l_install_compressed(${M2L_JA_MAN_DIR}/mirel2lekto.1 ja/mirel2lekto.1
                         ${CMAKE_INSTALL_MANDIR}/ja/man1)
endif()
# A package whose version has no Debian revision is native: its changelog is
# changelog.gz, and its first entry must name this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/package/changelog m2l_changelog_head LIMIT_COUNT 1)
if(NOT m2l_changelog_head MATCHES "^mirel2lekto \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/package/changelog does not begin with version ${PROJECT_VERSION}")
endif()
m2l_install_compressed(${PROJECT_SOURCE_DIR}/data/package/changelog changelog
                       ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(m2l_compressed_docs ALL DEPENDS ${m2l_compressed})
add_dependencies(m2l_compressed_docs m2l_man_pages)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirel2lekto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mirel2lekto")
set(CPACK_PACKAGE_CONTACT "mirel2lekto maintainers <maintainers@mirel2lekto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Convert Mirel recipe files into PalmDoc and EPUB e-books")
set(CPACK_PACKAGE_DESCRIPTION "\
Turns recipe files (.rci) of the Japanese recipe application Mirel into
PalmDoc e-books (.prc) that the Lekto reader shows with a table of contents,
or into EPUB 3 publications with the recipes' photographs for phones and
e-readers, one per recipe or one cookbook of many. rci2prc also writes them
for today's recipe apps (Nextcloud Cookbook, Paprika).
mirel2lekto is a small window that takes dropped recipe files and folders,
and rci2prc converts many files and folders from the command line, with
bash completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link, as dpkg-shlibdeps finds them
# (dpkg-dev); and what the window needs at run time without linking it: the
# Japanese Gothic font and Qt's Japanese dialog texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(M2L_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
endif()

include(CPack)
