# What makes Mirvale a program people install on Linux: the install rules (program, desktop entry, icons, AppStream data, manual
# page, copyright and changelog), the Debian package, and the tests of all
# of them.

include(GNUInstallDirs)

# The application ID names the desktop entry, the icon and the AppStream
# data alike, so launchers and software centres tie them together.
set(MIRVALE_APP_ID org.mirvale.Mirvale)


# Directories made by the install get the usual modes whatever the umask,
# so the package's tree is right too.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS mirvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${MIRVALE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${MIRVALE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The bell in the hicolor theme: assets/bell-<size>.png at every size there
# is, and the drawing itself as the scalable icon.
file(GLOB MIRVALE_BELLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/bell-*.png)
if(NOT MIRVALE_BELLS)
  message(FATAL_ERROR "No bell icons (assets/bell-<size>.png) to install")
endif()
foreach(bell IN LISTS MIRVALE_BELLS)
  get_filename_component(name ${bell} NAME_WE)
  string(REGEX MATCH "^bell-([0-9]+)$" matched ${name})
  if(NOT matched)
    continue()
  endif()
  set(size ${CMAKE_MATCH_1})
  install(FILES ${bell} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${MIRVALE_APP_ID}.png)
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/bell.svg)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/bell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${MIRVALE_APP_ID}.svg)
endif()

# The copyright file says what every file is under, the fonts built into
# the program too; it goes where Debian keeps it, under the package's own
# name. The changelog and the manual page are compressed as Debian keeps
# them, with gzip -9n: no name or time in the header, so the same text
# always makes the same bytes.
find_program(MIRVALE_GZIP gzip REQUIRED)
set(docs ${CMAKE_BINARY_DIR}/docs)
add_custom_command(
  OUTPUT ${docs}/changelog.gz ${docs}/mirvale.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/mirvale.1 ${docs}
  COMMAND ${MIRVALE_GZIP} -9nf ${docs}/changelog ${docs}/mirvale.1
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/mirvale.1
  VERBATIM)
add_custom_target(mirvale_docs ALL DEPENDS ${docs}/changelog.gz ${docs}/mirvale.1.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirvale)
install(FILES ${docs}/mirvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME mirvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mirvale developers")
set(CPACK_PACKAGE_CONTACT "Mirvale maintainers <maintainers@mirvale.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small round analog clock for the desktop")   # the first line
# The long description, under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The Velkor Clock shows a round dial in a borderless window cut to its
outline, with hour, minute and second hands that follow the local time
every second. It stays above other windows unless told otherwise, moves
when dragged with the mouse, and keeps an icon in the notification area
with its menu. It runs on X11, and under Wayland through XWayland.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)          # dependencies from the libraries it links (dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Tests of the installed program: the files an install puts in a prefix,
# the package, and (as root only) the package installed with apt and run.
if(MIRVALE_TESTS)
  find_program(MIRVALE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  # The fonts built into the program, by name, for the check that the
  # copyright file covers each.
  set(font_names "")
  foreach(font IN LISTS MIRVALE_FONTS)
    get_filename_component(name ${font} NAME)
    list(APPEND font_names ${name})
  endforeach()
  string(JOIN "," font_names ${font_names})
  set(install_env "MIRVALE_FONTS=${font_names}"
      "MIRVALE_BUILD_DIR=${CMAKE_BINARY_DIR}" "MIRVALE_APP_ID=${MIRVALE_APP_ID}"
      "MIRVALE_PACKAGE_DIR=${CMAKE_BINARY_DIR}/test-package" "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg")
  add_test(NAME install.prefix COMMAND ${MIRVALE_PYTHON} -m unittest -v test_install.InstallIntoAPrefix
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/install)
  add_test(NAME install.package COMMAND ${MIRVALE_PYTHON} -m unittest -v test_install.DebianPackage
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/install)
  add_test(NAME install.apt COMMAND ${MIRVALE_PYTHON} test_apt.py
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/install)
  # The Windows packages under Wine, made from MIRVALE_EXE when the
  # environment gives one, else from a stand-in; skipped without Wine.
  add_test(NAME install.windows COMMAND ${MIRVALE_PYTHON} test_windows.py
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/install)
  set_tests_properties(install.prefix install.package install.apt install.windows PROPERTIES
                       ENVIRONMENT "${install_env}" LABELS install TIMEOUT 300)
  set_tests_properties(install.windows PROPERTIES SKIP_RETURN_CODE 77)
  set_tests_properties(install.package PROPERTIES FIXTURES_SETUP mirvale_package)
  set_tests_properties(install.apt PROPERTIES FIXTURES_REQUIRED mirvale_package SKIP_RETURN_CODE 77
                       RESOURCE_LOCK mirvale_system_package)
endif()
