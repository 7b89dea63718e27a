# Run by `cmake --install`: writes the uninstall menu entry and the install log (with tools/xuimaker) for the
# prefix being installed to. The log names the final paths; DESTDIR only prefixes where the two files are
# written. Undo runs from the last item to the first, so folders come before the files in them.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(dest "$ENV{DESTDIR}")
set(log "${prefix}/${ZT_DATADIR}/zentick/zentick.xui")
set(entry "${prefix}/${ZT_DATADIR}/applications/zentick-uninstall.desktop")

# The clock keeps its settings and reminders in the installing user's configuration folder.
if(NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(config "$ENV{XDG_CONFIG_HOME}")
else()
  set(config "$ENV{HOME}/.config")
endif()
set(data_folder "${config}/Velmora/Zentick")

set(files "${prefix}/${ZT_BINDIR}/zentick" "${prefix}/${ZT_LIBDIR}/zentick/${ZT_MODULE_NAME}"
          "${prefix}/${ZT_DATADIR}/applications/zentick.desktop" "${entry}")
foreach(size IN LISTS ZT_ICON_SIZES)
  list(APPEND files "${prefix}/${ZT_DATADIR}/icons/hicolor/${size}x${size}/apps/zentick.png")
endforeach()

# Backslashes are the description's escape character.
function(zt_escape var value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

zt_escape(e_prefix "${prefix}")
zt_escape(e_data "${data_folder}")
string(CONCAT description
  "[header]\nAppID = 112\nAppVersion = 400\nName = Zentick\n"
  "[root TXUndo]\n"
  # The wizard's header: white, with the page title in dark blue on a light grey shadow.
  "Design.TopColor1 = $00FFFFFF\nDesign.FontColor = $00804000\nDesign.ShadowColor = $00C0C0C0\n"
  "[app]\nTitle = Velmora Zentick\nFolder = ${e_prefix}\n"
  "Mutex = Local\\\\Velmora Zentick\nMutexTitle = Velmora Zentick\nWndTitle = Velmora Zentick\n"
  "CleanFolders = ${e_data}\noptCleanFolders = True\n"
  "[item TXUIDelFolderItem]\nFolderName = ${e_prefix}/${ZT_LIBDIR}/zentick\n")
foreach(file IN LISTS files)
  zt_escape(e_file "${file}")
  string(APPEND description "[item TXUIDelFileItem]\nFileName = ${e_file}\n")
endforeach()
string(APPEND description "[item TXUIDelRegKeyItem]\nKeyName = Software\\\\Velmora\\\\Zentick\n")

file(MAKE_DIRECTORY "${dest}${prefix}/${ZT_DATADIR}/zentick" "${dest}${prefix}/${ZT_DATADIR}/applications")
set(description_file "${dest}${prefix}/${ZT_DATADIR}/zentick/zentick.xui.txt")
file(WRITE "${description_file}" "${description}")
message(STATUS "Installing: ${dest}${log}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "ASAN_OPTIONS=detect_leaks=0" "QT_QPA_PLATFORM=offscreen"
          "${ZT_XUIMAKER}" "${description_file}" "${dest}${log}"
  RESULT_VARIABLE made)
file(REMOVE "${description_file}")
if(NOT made EQUAL 0)
  message(FATAL_ERROR "The install log could not be written (${made})")
endif()

set(ZT_DROVAN_PATH "${prefix}/${ZT_BINDIR}/drovan")
set(ZT_LOG_PATH "${log}")
message(STATUS "Installing: ${dest}${entry}")
configure_file("${ZT_DESKTOP_TEMPLATE}" "${dest}${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}${log}" "${dest}${entry}")
