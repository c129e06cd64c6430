# Runs CTest on the probe's cases (SkipProbe.cpp), registered one by one as the integration cases
# are (INCLUDE_FILE, from otv_add_test_cases) and as whole programs as the unit programs are, and
# checks its verdict on each: a case whose suite's set-up failed, or that skipped for no stated
# reason, fails; a skip for a stated reason is a skip.
#   cmake -DCTEST=... -DPROBE=... -DINCLUDE_FILE=... -DWORK_DIR=... -DSKIPPED_STATUS=77 -P CaseVerdictsCheck.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(whole "")
foreach(entry
    "Whole.AllOfThem=*"
    "Whole.PassedAndStatedSkip=Probe.Passes:Probe.SkipsForAStatedReason"
    "Whole.OnlyAStatedSkip=Probe.SkipsForAStatedReason"
    "Whole.PassedAndUnstatedSkip=Probe.Passes:Probe.SkipsForNoStatedReason"
    "Whole.NoCaseMatches=NoSuch.Case")
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  string(APPEND whole "add_test([==[${CMAKE_MATCH_1}]==] [==[${PROBE}]==] [==[--gtest_filter=${CMAKE_MATCH_2}]==])\n"
    "set_tests_properties([==[${CMAKE_MATCH_1}]==] PROPERTIES SKIP_RETURN_CODE ${SKIPPED_STATUS})\n")
endforeach()
file(WRITE "${WORK_DIR}/CTestTestfile.cmake" "include([==[${INCLUDE_FILE}]==])\n${whole}")
# The probe's skips are its own, not the suite's.
set(ENV{OTV_CASE_LOG} "")
execute_process(COMMAND "${CTEST}" --test-dir "${WORK_DIR}" --timeout 60
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)

set(problems "")
foreach(entry
    "PeerThatDoesNotStart.ACase=Failed" "FailingSuiteSetUp.ACase=Failed" "Probe.Passes=Passed"
    "Probe.SkipsForAStatedReason=Skipped" "Probe.SkipsForNoStatedReason=Failed" "Probe.Fails=Failed"
    "Whole.AllOfThem=Failed" "Whole.PassedAndStatedSkip=Passed" "Whole.OnlyAStatedSkip=Skipped"
    "Whole.PassedAndUnstatedSkip=Failed" "Whole.NoCaseMatches=Failed")
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  string(REPLACE "." "\\." pattern "${name}")
  if(out MATCHES "Test +#[0-9]+: ${pattern} \\.*(\\*\\*\\*)? *([A-Za-z]+)")
    set(verdict "${CMAKE_MATCH_2}")
  else()
    set(verdict "not run by CTest")
  endif()
  if(NOT verdict STREQUAL expected)
    string(APPEND problems "  ${name}: ${verdict}, not ${expected}\n")
  endif()
endforeach()
if(out MATCHES "Probe\\.InnerHalf")
  string(APPEND problems "  Probe.InnerHalf was registered, though the registration leaves out Inner halves\n")
endif()
if(problems)
  message(FATAL_ERROR "CTest judged the probe's cases otherwise than meant:\n${problems}CTest said:\n${out}${err}")
endif()
message(STATUS "CTest judged each of the probe's cases as meant")
