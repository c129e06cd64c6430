# The conflict marker check itself: over a scratch tree holding a file a merge left unresolved it
# fails and names the file and each marker line, in a git checkout (tracked files only) and in a
# plain folder; a Markdown heading underlined with "=" passes.
#   cmake -DCHECK=<ConflictMarkers.cmake> -DWORK_DIR=<scratch folder> -P ConflictMarkersCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
# The markers are put together here, so that this file holds none at a line's start.
string(REPEAT "<" 7 open)
string(REPEAT ">" 7 close)
string(REPEAT "=" 7 middle)
set(conflicted "# Title\n${open} HEAD\nours\n${middle}\ntheirs\n${close} main\n")
set(heading "Title\n${middle}\n\ntext with ${open} inside a line\n")

function(run_check tree out_var rc_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

function(expect_reported out line)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${line}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")

# A plain folder.
set(plain "${WORK_DIR}/plain")
file(WRITE "${plain}/docs/Notes.md" "${conflicted}")
file(WRITE "${plain}/docs/Heading.md" "${heading}")
file(WRITE "${plain}/build/generated.txt" "${conflicted}")
run_check("${plain}" out rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a folder with an unresolved merge:\n${out}")
endif()
expect_reported("${out}" "docs/Notes.md: ${open} HEAD")
expect_reported("${out}" "docs/Notes.md: ${close} main")
expect_reported("${out}" "2 merge conflict marker lines")

# A git checkout: the tracked file is named with its line numbers; an untracked one is not read.
find_program(GIT git)
if(GIT)
  set(repo "${WORK_DIR}/repo")
  file(WRITE "${repo}/docs/Heading.md" "${heading}")
  execute_process(COMMAND "${GIT}" init -q "${repo}" RESULT_VARIABLE rc)
  execute_process(COMMAND "${GIT}" -C "${repo}" add docs/Heading.md RESULT_VARIABLE rc)
  run_check("${repo}" out rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the check failed a checkout without markers:\n${out}")
  endif()
  file(WRITE "${repo}/Untracked.md" "${conflicted}")
  run_check("${repo}" out rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the check read an untracked file:\n${out}")
  endif()
  file(WRITE "${repo}/src/Conflicted.cpp" "${conflicted}")
  execute_process(COMMAND "${GIT}" -C "${repo}" add src/Conflicted.cpp RESULT_VARIABLE rc)
  run_check("${repo}" out rc)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed a checkout with an unresolved merge:\n${out}")
  endif()
  expect_reported("${out}" "src/Conflicted.cpp:2:${open} HEAD")
  expect_reported("${out}" "src/Conflicted.cpp:6:${close} main")
  expect_reported("${out}" "2 merge conflict marker lines")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message("the check names every conflict marker line")
