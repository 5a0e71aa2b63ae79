# The desktop's files and the install layout:
#   PREFIX/lib/lirenna/        the bundle (program, renderer library, FFmpeg, delivered assets)
#   PREFIX/bin/lirenna         a link to the program (it finds its parts through /proc/self/exe)
#   PREFIX/share/applications, metainfo, icons/hicolor   the desktop entry, AppStream data and icons
set(LIRENNA_APP_ID io.github.lirenna.Lirenna)
set(LIRENNA_ICON_SIDES 16 22 24 32 48 64 128 256 512)

add_executable(lirenna_render_icons ${PROJECT_SOURCE_DIR}/app/icons/render_icons.cpp)
target_link_libraries(lirenna_render_icons PRIVATE lirenna_ui)
set_target_properties(lirenna_render_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)

set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(side ${LIRENNA_ICON_SIDES})
  list(APPEND icon_files ${icon_dir}/hicolor/${side}x${side}/apps/${LIRENNA_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:lirenna_render_icons> ${icon_dir} ${LIRENNA_APP_ID} ${LIRENNA_ICON_SIDES}
  DEPENDS lirenna_render_icons
  COMMENT "Drawing the desktop icons")
add_custom_target(lirenna_icons ALL DEPENDS ${icon_files})

set(bundle_dest lib/lirenna)
install(TARGETS lirenna RUNTIME DESTINATION ${bundle_dest})
install(TARGETS lirenna_ass LIBRARY DESTINATION ${bundle_dest}/lib)
install(PROGRAMS ${bundle_ffmpeg} DESTINATION ${bundle_dest}/lib/ffmpeg)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${bundle_dest}/data/assets)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${bundle_dest}/lirenna \"\${bin}/lirenna\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/lirenna -> ../${bundle_dest}/lirenna\")")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${LIRENNA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${LIRENNA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${LIRENNA_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${icon_dir}/hicolor DESTINATION share/icons)
