# The library's font files, copied at build time from Debian's fonts-roboto-unhinted. Each file is
# named after the PostScript name of its face, since the font extension finds a file by the name it
# then asks the font manager for.
set(OTV_FONT_NAMES Roboto-Regular RobotoCondensed-Regular)
find_program(OTV_FC_SCAN fc-scan)
foreach(font ${OTV_FONT_NAMES})
  find_file(OTV_FONT_${font} "${font}.ttf"
    PATHS /usr/share/fonts/truetype/roboto/unhinted
    PATH_SUFFIXES RobotoTTF RobotoCondensedTTF
    NO_DEFAULT_PATH)
  if(NOT OTV_FONT_${font})
    message(FATAL_ERROR "${font}.ttf not found: install fonts-roboto-unhinted (scripts/setup does)")
  endif()
  if(OTV_FC_SCAN)
    execute_process(COMMAND "${OTV_FC_SCAN}" --format "%{postscriptname}" "${OTV_FONT_${font}}"
      OUTPUT_VARIABLE face_name OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT face_name STREQUAL font)
      message(FATAL_ERROR "${OTV_FONT_${font}} holds the face \"${face_name}\", not \"${font}\"")
    endif()
  endif()
  add_custom_command(OUTPUT "${OTV_BUILD_RESOURCE_DIR}/${font}.ttf"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OTV_FONT_${font}}" "${OTV_BUILD_RESOURCE_DIR}/${font}.ttf"
    DEPENDS "${OTV_FONT_${font}}"
    COMMENT "Copying the font ${font}")
  list(APPEND OTV_RESOURCE_OUTPUTS "${OTV_BUILD_RESOURCE_DIR}/${font}.ttf")
endforeach()
