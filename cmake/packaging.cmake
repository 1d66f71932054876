# `make package`: a Debian package of both programs, with what the programs' own install rules
# leave out: kelvane-sort's manual page, and the README with the manual in docs/.
include(GNUInstallDirs)

# The manual page is made from --help by running the program just built, so not where it cannot
# run here (a cross build) or where running it is a test of its own (sanitizer and fuzz builds,
# which never make a package). Debian keeps manual pages gzipped, without a name or time inside.
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)
if(TARGET kelvane-sort AND NOT CMAKE_CROSSCOMPILING AND NOT KELVANE_SANITIZE
   AND NOT KELVANE_BUILD_FUZZ)
    if(HELP2MAN_PROGRAM AND GZIP_PROGRAM)
        set(manual ${CMAKE_CURRENT_BINARY_DIR}/kelvane-sort.1)
        add_custom_command(OUTPUT ${manual}.gz
            COMMAND ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr
                    --name "sort the project units of Delphi project files"
                    --output ${manual} $<TARGET_FILE:kelvane-sort>
            COMMAND ${GZIP_PROGRAM} -9 -n -f ${manual}
            DEPENDS kelvane-sort
            COMMENT "Writing kelvane-sort's manual page from its --help"
            VERBATIM)
        add_custom_target(kelvane-sort-manual ALL DEPENDS ${manual}.gz)
        install(FILES ${manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
        message(STATUS "help2man or gzip not found: no manual page for kelvane-sort")
    endif()
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvane)
# The manual beside it, so that the README's links lead somewhere.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvane/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR Brenmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane keeps the project-unit list of a Delphi project file in \
order: a window to open, sort, review and save a project file, and kelvane-sort, which runs the \
same rewrite for scripts, CI and pre-commit.")
set(CPACK_PACKAGE_CONTACT "Brenmoor <kelvane@brenmoor.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Depends is computed from the libraries the programs link (dpkg-shlibdeps, from dpkg-dev), to
# which the window adds Qt's SVG plugins: it loads its glyphs and icon through them, unlinked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET Kelvane)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
