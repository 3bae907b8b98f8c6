# Sourced by the build scripts: when ccache is installed, compilers run through it with its cache
# in the user's cache folder beside the dependency builds, so a second checkout or a later run
# compiles only what changed. Paths are hashed relative to the checkout, so clones share it.
# Sets compile_cache_args (cmake arguments; empty without ccache).
compile_cache_args=()
if command -v ccache > /dev/null && [ -z "${HUELEAF_NO_CCACHE:-}" ]; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/hueleaf/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  compile_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
