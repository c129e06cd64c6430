# Fails when a file of the tree holds a line that a merge left behind: one that begins with seven
# "<" or seven ">" followed by a blank or the line's end (or seven "|", the base's marker), and
# names each such file and line. A line of seven "=" alone is not looked for: a Markdown heading
# may be underlined so, and a conflict always has the outer markers as well.
#
# In a git checkout (the tree is its top folder) the tracked files are read (through git grep, binary files left out);
# elsewhere every file under the tree, but the build trees, node_modules and .git.
#   cmake -DSOURCE_DIR=<tree> -P ConflictMarkers.cmake
cmake_minimum_required(VERSION 3.25)
set(marker "^(<<<<<<<|>>>>>>>|[|][|][|][|][|][|][|])( |$)")

set(found)
find_program(GIT git)
set(in_git FALSE)
if(GIT)
  # The tree is a checkout of its own, not a folder inside another one (a build tree's).
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" tree)
    if(top STREQUAL tree)
      set(in_git TRUE)
    endif()
  endif()
endif()

if(in_git)
  # Exit status 1: no line matched; 0: lines matched; anything else: git failed.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" grep --full-name -n -I -E "${marker}" -- .
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    string(REGEX REPLACE "\n$" "" out "${out}")
    string(REPLACE ";" "\\;" out "${out}")
    string(REPLACE "\n" ";" found "${out}")
  elseif(NOT rc EQUAL 1)
    message(FATAL_ERROR "git grep failed (${rc}): ${err}")
  endif()
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  list(FILTER files EXCLUDE REGEX "(^|/)(build[^/]*|node_modules|\\.git)/")
  foreach(relative IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${relative}" lines REGEX "${marker}")
    foreach(line IN LISTS lines)
      list(APPEND found "${relative}: ${line}")
    endforeach()
  endforeach()
endif()

list(LENGTH found count)
if(count GREATER 0)
  foreach(line IN LISTS found)
    message("${line}")
  endforeach()
  message(FATAL_ERROR "${count} merge conflict marker lines: resolve the merge in the files above")
endif()
message("no merge conflict markers")
