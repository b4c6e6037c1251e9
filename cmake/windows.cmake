# The Windows program file: a GUI program with no console, its icon (the
# bell, with larger images from the same art), its manifest and its
# version; and the packages made of it.
enable_language(RC)

set(MIRVALE_EXE_ICON ${CMAKE_BINARY_DIR}/mirvale.ico)
find_program(MIRVALE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# The images exeicon.py takes by default, which the installer's icon has too.
set(icon_images ${CMAKE_SOURCE_DIR}/assets/bell.ico ${CMAKE_SOURCE_DIR}/assets/bell-48.png
                ${CMAKE_SOURCE_DIR}/assets/bell-256.png)
add_custom_command(
  OUTPUT ${MIRVALE_EXE_ICON}
  COMMAND ${MIRVALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/exeicon.py ${MIRVALE_EXE_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/exeicon.py ${icon_images}
  VERBATIM)

# "1.00": the version as the program file names it.
string(LENGTH "${PROJECT_VERSION_MINOR}" minor_digits)
set(minor "${PROJECT_VERSION_MINOR}")
if(minor_digits LESS 2)
  set(minor "0${minor}")
endif()
set(MIRVALE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${minor}")
configure_file(${CMAKE_SOURCE_DIR}/platform/win32/mirvale.rc.in ${CMAKE_BINARY_DIR}/mirvale.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/mirvale.rc PROPERTIES
  OBJECT_DEPENDS "${MIRVALE_EXE_ICON};${CMAKE_SOURCE_DIR}/platform/win32/mirvale.manifest")
target_sources(mirvale PRIVATE ${CMAKE_BINARY_DIR}/mirvale.rc)
target_link_options(mirvale PRIVATE -mwindows $<$<CONFIG:Release,MinSizeRel>:-s>)

include(${CMAKE_CURRENT_LIST_DIR}/windows-packages.cmake)
mirvale_windows_packages(mirvale)
