# Warnings applied to the project's own targets only.
function(otv_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # g++ 12 reports std::string concatenations inlined at -O3 as overlapping copies (a known false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

