# The uninstaller with the clock: `cmake --install` puts drovan beside the clock, a menu entry that runs it on
# the install log, and the log of everything the clock's install put in place (written at install time, for the
# prefix the install goes to; DESTDIR only moves where the files land).
if(NOT TARGET drovan)
  return()
endif()
include(GNUInstallDirs)
install(TARGETS drovan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
get_directory_property(zt_installed_icon_sizes DIRECTORY "${PROJECT_SOURCE_DIR}/clock" DEFINITION zt_icon_sizes)
install(CODE "
  set(ZT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZT_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(ZT_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(ZT_ICON_SIZES \"${zt_installed_icon_sizes}\")
  set(ZT_MODULE_NAME \"$<TARGET_FILE_NAME:zt_qtmedia>\")
  set(ZT_XUIMAKER \"$<TARGET_FILE:xuimaker>\")
  set(ZT_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/zentick-uninstall.desktop.in\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/WriteInstallLog.cmake\")
")
