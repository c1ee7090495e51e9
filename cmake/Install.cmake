# What `cmake --install` puts where, so that Chunkwell installs like any other desktop application. The
# program finds its data directory relative to its executable (see src/lib/CMakeLists.txt), so a prefix
# given to `cmake --install --prefix` works as long as the install directories stay relative.
include(GNUInstallDirs)

install(TARGETS chunkwell-dump chunkwell-edit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CHUNKWELL_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/chunkwell)

# The desktop entry, the icon and the file types only make sense with the window to open files in.
if(CHUNKWELL_BUILD_GUI)
    install(TARGETS chunkwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    set(desktop ${CMAKE_SOURCE_DIR}/data/desktop)
    install(FILES ${desktop}/chunkwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${desktop}/chunkwell.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    install(FILES ${desktop}/icons/chunkwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${desktop}/icons/chunkwell-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME chunkwell.png)
    endforeach()
endif()
