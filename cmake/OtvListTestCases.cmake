# Writes OUTPUT, a CTest file that adds one test per case of the gtest program PROGRAM (its cases
# matching EXCLUDE left out) and sets `cases` to their names. A program that cannot list its cases
# gets one failing test, NAME.ListsItsCases, in their place, and is asked again at the next run
# (OUTPUT.again says so).
# (cmake/OtvTestCases.cmake runs it when ctest starts.)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=-${EXCLUDE}"
  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  string(REPLACE "]==]" "" said "${result}: ${errors}")
  file(WRITE "${OUTPUT}" "add_test([==[${NAME}.ListsItsCases]==] [==[${CMAKE_COMMAND}]==] -E echo [==[cannot list its cases (${said})]==])
set_tests_properties([==[${NAME}.ListsItsCases]==] PROPERTIES WILL_FAIL TRUE)
set(cases [==[${NAME}.ListsItsCases]==])
")
  file(TOUCH "${OUTPUT}.again")
  return()
endif()

# A suite is a line of its own ("Suite." or "Prefix/Suite.  # TypeParam = ..."), each of its cases
# an indented line after it ("  Case" or "  Case/0  # GetParam() = ..."). The comments may hold
# anything, and lines the program printed besides are ignored.
string(REGEX REPLACE " +#[^\n]*" "" listed "${listed}")
string(REGEX REPLACE "[][;\\\\]" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(text "")
set(names "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(APPEND text "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==])\n")
    string(APPEND names " [==[${name}]==]")
  else()
    set(suite "")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}set(cases${names})\n")
file(REMOVE "${OUTPUT}.again")
