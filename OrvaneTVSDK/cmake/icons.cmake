# The library's icon images, drawn at build time by a small Cairo program (tools/icons).
add_executable(otv_icon_generator "${PROJECT_SOURCE_DIR}/tools/icons/IconGenerator.cpp")
otv_strict_warnings(otv_icon_generator)
target_link_libraries(otv_icon_generator PRIVATE PkgConfig::GRAPHICS)

set(OTV_ICON_NAMES
  ic_play_arrow_white ic_pause_white ic_stop_white ic_clear_white
  channel_offline h2h_poll_close h2h_poll_selected_check_template)
set(OTV_ICON_FILES)
foreach(icon ${OTV_ICON_NAMES})
  list(APPEND OTV_ICON_FILES "${OTV_BUILD_RESOURCE_DIR}/${icon}.png")
endforeach()
add_custom_command(OUTPUT ${OTV_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:otv_icon_generator> "${OTV_BUILD_RESOURCE_DIR}"
  DEPENDS otv_icon_generator
  COMMENT "Drawing the icon images")
list(APPEND OTV_RESOURCE_OUTPUTS ${OTV_ICON_FILES})
