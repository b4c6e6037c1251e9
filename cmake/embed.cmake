# Writes a C++ source that holds the given files as arrays, so the program
# needs nothing from the disk at run time. Pictures decoded to pixels
# (*.pixels) are held as 32-bit words, so they can be read as pixels where
# they lie; every other file as bytes.
# Called as: cmake -DOUT=file.cpp -DFILES="a|b" -P embed.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(body "")
set(table "")
set(i 0)
foreach(path IN LISTS FILES)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  if(name MATCHES "\\.pixels$")
    # Little-endian words: the byte order the file was written in.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])" "0x\\4\\3\\2\\1," words "${hex}")
    string(REGEX REPLACE "(0x........,0x........,0x........,0x........,0x........,0x........,0x........,0x........,)" "\\1\n" words "${words}")
    string(APPEND body "alignas(16) const std::uint32_t asset${i}[] = {\n${words}};\n")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND body "alignas(16) const std::uint8_t asset${i}[] = {\n${bytes}};\n")
  endif()
  string(APPEND table "    {\"${name}\", asset${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the asset files; do not edit.\n#include \"assets.h\"\n\nnamespace {\n${body}\nconst platform::Asset table[] = {\n${table}};\n}\n\nstd::span<const platform::Asset> platform::Assets() { return table; }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
