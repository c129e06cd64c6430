# Warnings applied to the project's own targets only.
function(otv_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # g++ 12 reports std::string concatenations inlined at -O3 as overlapping copies (a known false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Installs the headers found under `dir` into include/<prefix>, keeping their relative layout.
function(otv_install_headers dir prefix)
  install(DIRECTORY "${dir}/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${prefix}"
    FILES_MATCHING PATTERN "*.h")
endfunction()
