# cmake --install build --prefix P: the program in P/bin, its codec module
# in P/lib/kovany-phone (where the installed program looks for it), the
# desktop entry, the program icon in the hicolor theme, the AppStream
# metainfo and the manual page.
include(GNUInstallDirs)
install(TARGETS kovany-phone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kxvc LIBRARY DESTINATION lib/kovany-phone)

# The desktop entry starts the program by its full installed path, so the
# menu finds it whatever PATH the desktop session has (~/.local/bin is on
# none by default). The prefix is known only when installing.
install(FILES res/kovany-phone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(CODE [[
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/kovany-phone.desktop")
  file(READ "${entry}" text)
  string(REPLACE "\nExec=kovany-phone\n" "\nExec=${CMAKE_INSTALL_PREFIX}/bin/kovany-phone\n" text "${text}")
  file(WRITE "${entry}" "${text}")
]])

foreach(size 16 32 48 64 128 256)
  install(FILES res/icons/kovany-phone-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kovany-phone.png)
endforeach()
install(FILES res/icons/kovany-phone.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(KOVANY_METAINFO org.kovany.VideoPhone.metainfo.xml)
configure_file(res/${KOVANY_METAINFO} ${KOVANY_METAINFO} @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KOVANY_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(res/kovany-phone.1 kovany-phone.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kovany-phone.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
