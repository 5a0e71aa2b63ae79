# Lays out the parts the program finds beside itself: the FFmpeg executable and the
# delivered assets (fonts with their manifest and licences, logo).
find_program(LIRENNA_FFMPEG ffmpeg REQUIRED)
set(bundle_ffmpeg ${LIRENNA_BUNDLE_DIR}/lib/ffmpeg/ffmpeg)
add_custom_command(OUTPUT ${bundle_ffmpeg}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIRENNA_BUNDLE_DIR}/lib/ffmpeg
  COMMAND ${CMAKE_COMMAND} -E copy ${LIRENNA_FFMPEG} ${bundle_ffmpeg}
  DEPENDS ${LIRENNA_FFMPEG}
  COMMENT "Placing ffmpeg in the bundle")

file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(assets_stamp ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_command(OUTPUT ${assets_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LIRENNA_BUNDLE_DIR}/data/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets ${LIRENNA_BUNDLE_DIR}/data/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${assets_stamp}
  DEPENDS ${asset_files}
  COMMENT "Copying the delivered assets into the bundle")
add_custom_target(lirenna_bundle ALL DEPENDS ${bundle_ffmpeg} ${assets_stamp})
