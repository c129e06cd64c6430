# Runs CTest on the probe's cases (SkipProbe.cpp) as the suite registers them, a whole program as
# one test named after it (as a unit program) or a case as a test of its own (as an integration
# case), then the tally of scripts/test on that run (scripts/tally), and checks that it counts
# cases, as the list of skipped cases it prints does: a table of runs, each with the tally it must
# give ("passed failed skipped") and the cases it must name as skipped.
#   cmake -DCTEST=... -DPROBE=... -DTALLY=.../scripts/tally -DWORK_DIR=... -DSKIPPED_STATUS=77 -P TallyCheck.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(problems "")
set(row 0)
# <what> | <test>=<gtest filter, or "!" and a command>;... | <tally> | <skipped cases, comma-separated>
foreach(entry
    "a stated skip among passing cases of one program|otv_skip_probe=Probe.Passes:Probe.SkipsForAStatedReason|1 0 1|Probe.SkipsForAStatedReason"
    "cases each a test of its own|Probe.Passes=Probe.Passes;Probe.SkipsForAStatedReason=Probe.SkipsForAStatedReason;Probe.Fails=Probe.Fails|1 1 1|Probe.SkipsForAStatedReason"
    "a program whose every case skipped|otv_skip_probe=Probe.SkipsForAStatedReason|0 0 1|Probe.SkipsForAStatedReason"
    "a skip for no stated reason among passing cases|otv_skip_probe=Probe.Passes:Probe.SkipsForNoStatedReason|1 1 0|"
    "a suite whose set-up failed|otv_skip_probe=Probe.Passes:FailingSuiteSetUp.*|1 1 0|"
    "a failing case among passing and skipped ones|otv_skip_probe=Probe.Passes:Probe.Fails:Probe.SkipsForAStatedReason|1 1 1|Probe.SkipsForAStatedReason"
    "a program that ends in the middle of a case|otv_skip_probe=Probe.Passes:Probe.EndsItsProgramMidCase|1 1 0|"
    "a case that runs another in a child process|otv_skip_probe=Probe.RunsACaseInAChildProcess|1 0 0|"
    "a program that runs no case|otv_skip_probe=NoSuch.Case|0 1 0|"
    "tests that run no gtest case|Script.Passes=!true;Script.Fails=!false|1 1 0|")
  math(EXPR row "${row} + 1")
  # The tests' list holds ";" itself: split by hand.
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" _ "${entry}")
  set(what "${CMAKE_MATCH_1}")
  set(tests "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  string(REPLACE "," ";" expected_skips "${CMAKE_MATCH_4}")
  set(tree "${WORK_DIR}/${row}")
  file(MAKE_DIRECTORY "${tree}")
  set(text "")
  foreach(test IN LISTS tests)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${test}")
    set(name "${CMAKE_MATCH_1}")
    set(filter "${CMAKE_MATCH_2}")
    if(filter MATCHES "^!(.*)$")
      string(APPEND text "add_test([==[${name}]==] [==[${CMAKE_COMMAND}]==] -E ${CMAKE_MATCH_1})\n")
    else()
      string(APPEND text "add_test([==[${name}]==] [==[${PROBE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES SKIP_RETURN_CODE ${SKIPPED_STATUS})\n")
    endif()
  endforeach()
  file(WRITE "${tree}/CTestTestfile.cmake" "${text}")
  # As scripts/test runs CTest: the cases log into the tree, and the tally reads what CTest said.
  set(ENV{OTV_CASE_LOG} "${tree}/case-log.txt")
  execute_process(COMMAND "${CTEST}" --test-dir "${tree}" --output-on-failure --timeout 60
    --output-junit "${tree}/ctest-results.xml" OUTPUT_FILE "${tree}/ctest-output.txt" ERROR_QUIET)
  execute_process(COMMAND "${TALLY}" "${tree}" OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(EXISTS "${tree}/test-tally")
    file(READ "${tree}/test-tally" tally)
    string(STRIP "${tally}" tally)
  else()
    set(tally "no tally")
  endif()

  # The cases listed as skipped: the lines after the list's heading, up to the next heading.
  set(listed "")
  set(listed_count "")
  set(in_list FALSE)
  string(REPLACE "\n" ";" lines "${said}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Skipped cases[^:]*: ([0-9]+)$")
      set(listed_count "${CMAKE_MATCH_1}")
      set(in_list TRUE)
    elseif(in_list AND line MATCHES "^  ([^:]+): ")
      list(APPEND listed "${CMAKE_MATCH_1}")
    else()
      set(in_list FALSE)
    endif()
  endforeach()

  set(wrong "")
  if(NOT tally STREQUAL expected)
    string(APPEND wrong "    tally \"${tally}\", not \"${expected}\"\n")
  endif()
  if(NOT listed STREQUAL expected_skips)
    string(APPEND wrong "    listed as skipped: \"${listed}\", not \"${expected_skips}\"\n")
  endif()
  list(LENGTH listed count)
  string(REGEX REPLACE "^[0-9]+ [0-9]+ " "" tallied_skips "${tally}")
  if(NOT listed_count STREQUAL "${count}" OR NOT tallied_skips STREQUAL "${count}")
    string(APPEND wrong "    the list says ${listed_count} skipped and names ${count}; the tally says ${tallied_skips}\n")
  endif()
  string(REGEX MATCH "^[0-9]+ ([0-9]+) " _ "${tally} ")
  if((CMAKE_MATCH_1 STREQUAL "0" AND NOT result EQUAL 0) OR (NOT CMAKE_MATCH_1 STREQUAL "0" AND result EQUAL 0))
    string(APPEND wrong "    the tally exited with ${result} for ${CMAKE_MATCH_1} failed case(s)\n")
  endif()
  if(wrong)
    file(READ "${tree}/ctest-output.txt" ctest_said)
    string(APPEND problems "  ${what}:\n${wrong}    the tally said:\n${said}${errors}    CTest said:\n${ctest_said}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "The tally did not count the probe's runs as meant:\n${problems}")
endif()
message(STATUS "The tally counted each of the probe's runs in cases, as the list of skipped cases names them")
