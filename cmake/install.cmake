# The installed tree, as a Linux sysop expects it under the prefix:
#   bin/scrawlmark                      the door, stripped
#   share/man/man1/scrawlmark.1         the manual page
#   share/doc/scrawlmark/               README.md, the sysop's guide, copyright
#   share/scrawlmark/demo/              a ready door directory with a sample wall
# and a Debian package of the same tree (cpack -G DEB in the build that
# cmake --install installs from, so that both carry the same program: the
# release preset's RelWithDebInfo, -O2, which stripped is about two thirds
# the size of a Release build's -O3 and as fast for this program).
include(GNUInstallDirs)

install(TARGETS scrawlmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Whatever the build type, the installed program carries no debug
# information: a RelWithDebInfo door is over 6 MB, almost all of it that.
if(CMAKE_STRIP)
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/scrawlmark\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\${installed}\" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"could not strip \${installed}\")
    endif()
  ")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/scrawlmark.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/sysop-guide.md
              ${PROJECT_SOURCE_DIR}/data/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The door directory only: the tools that made and check it (demo/tools)
# are for whoever works on the source.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/scrawlmark
        USE_SOURCE_PERMISSIONS PATTERN "tools" EXCLUDE PATTERN "__pycache__" EXCLUDE)

set(CPACK_PACKAGE_NAME scrawlmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graffiti-wall door for bulletin-board systems")
# One string: set() with several would make a list, joined with semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Scrawlmark is a BBS door: callers see a wall of the 13 newest one-liners, each in its own\n"
       "colour, and may add their own. It runs one process per node under Linux BBS software, with\n"
       "callers on standard input and output, a socket, a telnet port or a modem line.")
set(CPACK_PACKAGE_CONTACT "Scrawlmark maintainers <scrawlmark@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY scrawlmark)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The run-time libraries and their versions come from the program itself
# (dpkg-shlibdeps, in dpkg-dev); where that tool is missing the package
# still names the libraries it cannot run without (the C++ runtime only
# where the door does not carry its own, see CMakeLists.txt).
find_program(SCRAWLMARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SCRAWLMARK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libtelnet2")
  if(NOT SCRAWLMARK_OWN_CXX_RUNTIME)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6")
  endif()
endif()
include(CPack)
