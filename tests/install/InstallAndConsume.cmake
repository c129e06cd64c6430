# Installs the build tree into a scratch prefix, then builds and runs a host against it
# through find_package and through pkg-config. The host's build also compiles each installed
# header alone. Then the README's host is built from the README's own text, both ways the README
# shows, and run against the demo's backend (readme_host.py), on the same installation.
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" OUTPUT_QUIET
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
file(GLOB_RECURSE installed_headers "${prefix}/include/*.h")
list(LENGTH installed_headers count)
message("${count} headers installed")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/consumer" -G Ninja
  "-DCMAKE_PREFIX_PATH=${prefix}" OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the host against the installed package failed: ${rc}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer" --parallel 3 RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the host failed: ${rc}")
endif()
# Without a display the web view it makes loads the engine but starts none of its processes.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" --unset=OTV_RESOURCES_DIR
  --unset=DISPLAY --unset=WAYLAND_DISPLAY "${WORK_DIR}/consumer/consumer" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(rc)
  message(FATAL_ERROR "the host did not run against the installed package: ${rc}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
  pkg-config --exists --print-errors OrvaneTVSDK RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "pkg-config does not find the installed package")
endif()

find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND "${PYTHON3}" "${README_HOST}" "${README}" "${prefix}" "${WORK_DIR}/readme-host" "${BACKEND}"
  "${MEDIA}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the README's host did not build or run as the README says: ${rc}")
endif()
