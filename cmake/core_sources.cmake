# Which sources make the core and the simulated volume, for every build that compiles them: the
# program's (the root CMakeLists.txt) and the fuzz targets' (tests/fuzz/CMakeLists.txt).
#
# Source files choose their build by name: foo_win32.cpp only in the Windows build, foo_native.cpp
# only in the native one, everything else in both; platform/win32/ and platform/native/ hold the
# two builds' system calls. New files are picked up by the globs (re-run cmake after adding one).

set(QLXQ_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")
get_filename_component(QLXQ_ROOT "${QLXQ_ROOT}" ABSOLUTE)

# The logic and the platform layer: everything but the program's entry, for the Windows build when
# `windows` is true, else for the native one.
function(qlxq_core_sources out windows)
  if(windows)
    set(skip "_native")
    set(calls "platform/win32")
  else()
    set(skip "_win32")
    set(calls "platform/native")
  endif()
  set(files)
  foreach(dir IN ITEMS scan search syshelpers mainwindow platform ${calls})
    file(GLOB found CONFIGURE_DEPENDS "${QLXQ_ROOT}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "${skip}\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The simulated volume: a stand-in used by the tests of both builds and by developer tools.
function(qlxq_sim_sources out)
  file(GLOB files CONFIGURE_DEPENDS "${QLXQ_ROOT}/platform/sim/*.cpp")
  set(${out} ${files} PARENT_SCOPE)
endfunction()
