# Warnings applied to the project's own targets only.
function(otv_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # g++ 12 reports std::string concatenations inlined at -O3 as overlapping copies (a known false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Stops the configuration when one of `headers` (paths relative to one of `roots`, the list of
# installed headers) includes a project header that is not among them: an installed header must
# compile with the installed ones alone.
function(otv_check_installed_includes roots headers)
  set(missing)
  foreach(header ${headers})
    set(path "")
    foreach(root ${roots})
      if(EXISTS "${root}/${header}")
        set(path "${root}/${header}")
        break()
      endif()
    endforeach()
    if(NOT path)
      message(FATAL_ERROR "The installed header ${header} does not exist")
    endif()
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      foreach(root ${roots})
        if(EXISTS "${root}/${included}")
          if(NOT included IN_LIST headers)
            list(APPEND missing "${header} includes ${included}")
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Installed headers include headers that are not installed (add them to the list or "
      "drop the include):\n  ${text}")
  endif()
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
