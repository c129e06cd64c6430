# Registers each case of a gtest program as a CTest test of its own, the cases listed when ctest
# runs (as gtest_discover_tests does in PRE_TEST mode), each judged by its run's exit status alone:
# 0 passed, 77 skipped (support/SkipAccount.h: every case that ran skipped for a stated reason),
# anything else failed. gtest_discover_tests also takes "[  SKIPPED ]" in the output for a skip,
# and gtest prints that for every case of a suite whose set-up failed.
#
#   otv_add_test_cases(<target> [EXCLUDE <gtest filter patterns>] [DETACHED] [INCLUDE_FILE <var>]
#                      [ONE_AT_A_TIME <regex>] [PROPERTIES <name> <value>...])
#
# EXCLUDE leaves out the cases it matches ("*.Inner*"). The cases whose names match ONE_AT_A_TIME
# never run beside each other (a resource lock of their own, in place of any other). The cases are registered in the current
# directory's tests; DETACHED writes the file that registers them without adding it there, and
# INCLUDE_FILE names a variable to set to that file (for a CTest file of another folder).
set(OTV_LIST_TEST_CASES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/OtvListTestCases.cmake")
set(OTV_SKIPPED_STATUS 77)

function(otv_add_test_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "DETACHED" "EXCLUDE;INCLUDE_FILE;ONE_AT_A_TIME" "PROPERTIES")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases_include.cmake")
  set(properties "")
  foreach(word IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  set(program "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"# The cases of ${target}, listed again whenever the program is newer than their list.
if(NOT EXISTS [==[${program}]==])
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
  return()
endif()
if(NOT EXISTS [==[${list_file}]==] OR EXISTS [==[${list_file}.again]==] OR
   [==[${program}]==] IS_NEWER_THAN [==[${list_file}]==])
  execute_process(COMMAND [==[${CMAKE_COMMAND}]==] [==[-DPROGRAM=${program}]==] [==[-DNAME=${target}]==]
    [==[-DEXCLUDE=${ARG_EXCLUDE}]==] [==[-DOUTPUT=${list_file}]==] -P [==[${OTV_LIST_TEST_CASES_SCRIPT}]==])
endif()
set(cases)
include([==[${list_file}]==])
if(cases)
  set_tests_properties(\${cases} PROPERTIES SKIP_RETURN_CODE ${OTV_SKIPPED_STATUS}
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]${properties})
endif()
set(one_at_a_time [==[${ARG_ONE_AT_A_TIME}]==])
if(one_at_a_time)
  foreach(case IN LISTS cases)
    if(case MATCHES \"\${one_at_a_time}\")
      set_tests_properties(\"\${case}\" PROPERTIES RESOURCE_LOCK [==[${target}-one-at-a-time]==])
    endif()
  endforeach()
endif()
")
  if(NOT ARG_DETACHED)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  endif()
  if(ARG_INCLUDE_FILE)
    set(${ARG_INCLUDE_FILE} "${include_file}" PARENT_SCOPE)
  endif()
endfunction()
