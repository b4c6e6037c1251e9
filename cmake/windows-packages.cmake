# The Windows packages of the clock, made from the mingw-w64 build of the
# program by packaging/windows/package. In the Windows build:
#
#   include(cmake/windows-packages.cmake)
#   mirvale_windows_packages(mirvale)
#
# adds the target windows-packages, built with all once the exe is, which
# writes mirvale-<version>-win64.zip, .msi and .sha256 into the build
# directory; and, with MIRVALE_TESTS, the test install.windows (label
# install), which installs and runs those packages under Wine.

set(MIRVALE_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/../packaging)

function(mirvale_windows_packages target)
  find_program(MIRVALE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  find_program(MIRVALE_WIXL wixl REQUIRED)
  find_program(MIRVALE_MSIBUILD msibuild REQUIRED)
  cmake_path(ABSOLUTE_PATH MIRVALE_PACKAGING NORMALIZE OUTPUT_VARIABLE packaging)
  cmake_path(GET packaging PARENT_PATH source)
  set(base ${CMAKE_BINARY_DIR}/mirvale-${PROJECT_VERSION}-win64)
  add_custom_command(
    OUTPUT ${base}.zip ${base}.msi ${base}.sha256
    COMMAND ${MIRVALE_PYTHON} ${packaging}/windows/package $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}
            --version ${PROJECT_VERSION}
    DEPENDS ${target} ${packaging}/windows/package ${packaging}/windows/mirvale.wxs
            ${packaging}/windows/runtime-copyright ${packaging}/copyright ${source}/LICENSE ${source}/tools/exeicon.py
            ${source}/assets/bell.ico ${source}/assets/bell-48.png ${source}/assets/bell-256.png
    COMMENT "Making the Windows packages of ${target}"
    VERBATIM)
  add_custom_target(windows-packages ALL DEPENDS ${base}.zip ${base}.msi ${base}.sha256)

  if(MIRVALE_TESTS)
    add_test(NAME install.windows COMMAND ${MIRVALE_PYTHON} test_windows.py WORKING_DIRECTORY ${source}/tests/install)
    set_tests_properties(install.windows PROPERTIES
                         ENVIRONMENT "MIRVALE_EXE=$<TARGET_FILE:${target}>" LABELS install TIMEOUT 300
                         SKIP_RETURN_CODE 77)
  endif()
endfunction()
