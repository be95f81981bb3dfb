# The Windows patch program: a sub-build of patcher/windows with the MinGW-w64
# toolchain, so that one configure of the project builds both patch programs.
#
# Sets the cache variable TESS_SKERROW_WINDOWS_IMAGE to the skerrow.exe it
# builds (<build>/patcher/windows/skerrow.exe) and defines the target
# skerrow_windows that builds it. verdata/ embeds that file; the tests run it
# under Wine. Without the cross compiler the variable is empty and the build
# goes on without a Windows image. A TESS_SKERROW_WINDOWS_IMAGE given on the
# command line (an image built elsewhere) is taken as it is.
set(_tess_win_dir ${PROJECT_BINARY_DIR}/patcher/windows)
set(_tess_win_image ${_tess_win_dir}/skerrow.exe)
if(TESS_SKERROW_WINDOWS_IMAGE AND NOT TESS_SKERROW_WINDOWS_IMAGE STREQUAL _tess_win_image)
  message(STATUS "Windows patch program: ${TESS_SKERROW_WINDOWS_IMAGE} (given, not built)")
  return()
endif()

find_program(TESS_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT TESS_MINGW_CXX)
  message(STATUS "x86_64-w64-mingw32-g++ not found: the Windows patch program is not built "
                 "(install g++-mingw-w64-x86-64, libz-mingw-w64-dev and libgcrypt-mingw-w64-dev; see tools/deps.sh)")
  set(TESS_SKERROW_WINDOWS_IMAGE "" CACHE FILEPATH "The Windows patch program (skerrow.exe) to embed; empty: none" FORCE)
  return()
endif()

set(TESS_SKERROW_WINDOWS_IMAGE ${_tess_win_image} CACHE FILEPATH "The Windows patch program (skerrow.exe) to embed; empty: none" FORCE)
include(ExternalProject)
# The sub-build is quick when nothing changed; it runs every time so that a
# change of the apply library or of the window reaches the image.
ExternalProject_Add(skerrow_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/patcher/windows
  BINARY_DIR ${_tess_win_dir}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/MinGW-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_tess_win_image})
