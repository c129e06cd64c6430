# The module graph check itself: over a small tree that breaks its graph in every way, it fails
# and names each problem.
#   cmake -DCHECK=<ModuleGraph.cmake> -DFIXTURE=<tree with graph.txt> -P ModuleGraphCheckTest.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${FIXTURE} -DTABLE=${FIXTURE}/graph.txt -P "${CHECK}"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks its graph")
endif()
set(expected
  "OrvaneTVSDK/Classes/Common/Constants.h: #include \"Services/Thing.h\": OrvaneTVSDK/Common does not use OrvaneTVSDK/Services in the module graph"
  "Platform/Foundation/Url.h: its module Platform/Foundation has no entry in the module graph"
  "Platform/UI/View.cpp: #include \"Platform/Foundation/Url.h\": Platform/UI does not use Platform/Foundation in the module graph"
  "${FIXTURE}/graph.txt: Platform/UI lists Platform/Net, but no include of Platform/UI uses it"
  "4 problems")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${line}")
  endif()
endforeach()
