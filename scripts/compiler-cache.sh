# Sourced by the build scripts: sets `launcher` to the CMake arguments that put ccache in front of the
# compilers when it is installed. The cache (~/.cache/ccache) then serves every build folder and every clone.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
