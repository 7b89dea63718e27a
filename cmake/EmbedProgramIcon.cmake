# Script mode: writes OUT, a source that defines zentick::ProgramIconPng(size) over the PNG bytes of the
# program icon at each of SIZES (separated by commas), read from DIR/zentick-<size>.png.
string(REPLACE "," ";" SIZES "${SIZES}")
set(code "// Generated from the program icon's pictures by cmake/EmbedProgramIcon.cmake; do not edit.\n")
string(APPEND code "#include \"clock/app/programicon.h\"\n\nnamespace zentick {\nnamespace {\n")
set(cases "")
foreach(size ${SIZES})
  file(READ "${DIR}/zentick-${size}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n   "
         bytes "${bytes}")
  string(APPEND code "const unsigned char k${size}[] = {\n   ${bytes}\n};\n")
  string(APPEND cases "    case ${size}: return {reinterpret_cast<const char*>(k${size}), sizeof k${size}};\n")
endforeach()
string(APPEND code "}  // namespace\n\nstd::string_view ProgramIconPng(int size) {\n  switch (size) {\n")
string(APPEND code "${cases}    default: return {};\n  }\n}\n\n}  // namespace zentick\n")
file(WRITE "${OUT}.tmp" "${code}")
file(RENAME "${OUT}.tmp" "${OUT}")
