# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix flavour is the one with std::thread and std::mutex. Test executables run under Wine
# through the emulator below, so ctest works in this build as in the native one; the runner script
# puts them in the build's own Wine prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QLXQ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QLXQ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QLXQ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QLXQ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QLXQ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, and gtest_discover_tests if ever used, start every .exe through this runner.
get_filename_component(QLXQ_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QLXQ_ROOT}/scripts/wine-run.sh" CACHE FILEPATH
    "Runs a Windows executable under the build's own Wine prefix")
