# Sourced by scripts/test, scripts/fuzz and scripts/demo: the configuration of the build trees they
# share. The demo builds in the g++ tree, configured exactly as scripts/test configures it, so either
# command after the other compiles only what the first did not build.
#   tree_configuration gcc|clang|sanitize    sets BUILD_DIR and CMAKE_ARGS (and CC, CXX)
# Test trees carry line tables only, not full debug information: backtraces and sanitizer reports
# keep their file and line, and the tree compiles and links in about two thirds of the time. (For a
# debugger's view of locals, configure a tree of your own with CMAKE_BUILD_TYPE=Debug.)
tree_configuration() {
  case "$1" in
    gcc)
      BUILD_DIR="$ROOT/build"
      CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
      ;;
    clang)
      BUILD_DIR="$ROOT/build-clang"
      export CC=clang CXX=clang++
      CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")
      ;;
    sanitize)
      # The fuzz programs are built in this tree too (everything gets fuzzing coverage), so that
      # scripts/fuzz after the sanitizer suite needs no compile of its own.
      BUILD_DIR="$ROOT/build-sanitize"
      export CC=clang CXX=clang++
      # -O1, as the sanitizers' own documentation advises: the checks stay whole, assertions stay
      # on (no NDEBUG), and the suite runs in about half the time of an unoptimised tree, so the
      # heavy cases (tens of megabytes from a hostile peer) keep well inside their waits on two
      # busy cores.
      CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only"
        "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" -DOTV_SANITIZE=ON
        -DOTV_BUILD_FUZZ=ON -DOTV_BUILD_BENCH=OFF)
      ;;
  esac
  if command -v ccache >/dev/null 2>&1; then
    CMAKE_ARGS+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
}
