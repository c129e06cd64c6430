# The demo-apart check itself: over a scratch tree whose demo reaches into its test tree in every
# way (C++ includes, CMake lines, and the backend's Python, shell and JavaScript), it fails and
# names each reach; over the same tree without them it passes.
#   cmake -DCHECK=<DemoApart.cmake> -DWORK_DIR=<scratch folder> -P DemoApartCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(tree "${WORK_DIR}/tree")
file(WRITE "${tree}/tests/CMakeLists.txt" "add_library(test_helpers STATIC support/Helper.cpp)\n")
file(WRITE "${tree}/tests/support/Helper.h" "#pragma once\n")
file(WRITE "${tree}/tests/support/demo/Insight.h" "#pragma once\n")
file(WRITE "${tree}/Demo/app/Own.h" "#pragma once\n")
set(clean_source "#include <vector>\n#include \"Own.h\"\n#include \"Platform/UI/View.h\"\n")
set(clean_cmake "# Nothing from tests/ here: a comment may say so.\nadd_executable(demo_app app/App.cpp)\n")
file(WRITE "${tree}/Demo/app/App.cpp" "${clean_source}")
file(WRITE "${tree}/Demo/CMakeLists.txt" "${clean_cmake}")
# Scripts of the backend: a comment may name tests/; "$#", a URL and words that hold "tests" are code.
file(WRITE "${tree}/Demo/backend/backend.py"
  "import os  # not from tests/\nROOT = os.path.dirname(__file__)\nPEERS = os.path.join(ROOT, \"peers\")\n"
  "LIST = [\"latests\", 'tests_run']\n")
file(WRITE "${tree}/Demo/run-demo" "#!/usr/bin/env bash\n# runs nothing of tests/\n(($# < 1)) && exit 2\n"
  "python3 \"$ROOT/peers/rest/server.py\"\n")
file(WRITE "${tree}/Demo/backend/client.js" "// not tests/ either\nconst url = 'http://127.0.0.1/contests/';\n")

function(run_check out_var rc_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

run_check(out rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed a demo that stays clear of the test tree:\n${out}")
endif()

file(APPEND "${tree}/Demo/app/App.cpp"
  "#include \"tests/support/Helper.h\"\n#include \"support/demo/Insight.h\"\n#include \"../../tests/support/Helper.h\"\n")
file(APPEND "${tree}/Demo/CMakeLists.txt"
  "target_sources(demo_app PRIVATE \"\${PROJECT_SOURCE_DIR}/tests/support/Helper.cpp\")\ntarget_link_libraries(demo_app PRIVATE test_helpers)\n")
file(APPEND "${tree}/Demo/backend/backend.py" "RUNNER = os.path.join(ROOT, \"tests\", \"peers\")\n")
file(APPEND "${tree}/Demo/run-demo" "python3 \"$ROOT/tests/peers/rest/server.py\"  # the REST peer\n")
file(APPEND "${tree}/Demo/backend/client.js" "const peer = require('../../tests/peers/rtdb/client.js');\n")
run_check(out rc)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a demo that reaches into the test tree")
endif()
set(expected
  "Demo/app/App.cpp: #include \"tests/support/Helper.h\": a file of the test tree"
  "Demo/app/App.cpp: #include \"support/demo/Insight.h\": a file of the test tree"
  "Demo/app/App.cpp: #include \"../../tests/support/Helper.h\": a file of the test tree"
  "Demo/CMakeLists.txt:3: names a path under tests/"
  "Demo/CMakeLists.txt:4: uses test_helpers, a target of the test tree"
  "Demo/backend/backend.py:5: names a path under tests/"
  "Demo/run-demo:5: names a path under tests/"
  "Demo/backend/client.js:3: names a path under tests/"
  "8 problems")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${line}")
  endif()
endforeach()
