# Warnings applied to the project's own targets only.
function(otv_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # g++ 12 reports std::string concatenations inlined at -O3 as overlapping copies (a known false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# The public headers: `seeds` (paths relative to one of `roots`) and every project header they
# include, directly or through others. Sets `out` to the list of absolute paths.
function(otv_header_closure out roots seeds)
  set(pending ${seeds})
  set(found)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found "${header}")
    file(STRINGS "${header}" includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      foreach(root ${roots})
        if(EXISTS "${root}/${included}")
          list(APPEND pending "${root}/${included}")
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Installs `headers` (absolute paths under `root`) into include/<prefix>, keeping their layout.
function(otv_install_headers root prefix)
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative "${root}" "${header}")
    get_filename_component(folder "${relative}" DIRECTORY)
    install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${prefix}/${folder}")
  endforeach()
endfunction()

# Copies each of `files` into `destination` at build time (only when it changed) and appends the
# copies to the list variable `outputs` in the caller's scope.
function(otv_copy_files outputs destination)
  set(copies ${${outputs}})
  foreach(file ${ARGN})
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT "${destination}/${name}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${destination}/${name}"
      DEPENDS "${file}")
    list(APPEND copies "${destination}/${name}")
  endforeach()
  set(${outputs} ${copies} PARENT_SCOPE)
endfunction()
