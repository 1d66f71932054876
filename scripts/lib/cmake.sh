# Sourced by the scripts that name files after the version. `cmake_version BUILD_DIR` prints the
# project's version as CMake configured it in BUILD_DIR.
cmake_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}
