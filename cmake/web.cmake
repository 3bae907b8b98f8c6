# The browser build, included by the top CMakeLists.txt under emscripten (scripts/web configures
# it). The libraries come from scripts/source-deps's prefix through pkg-config (EM_PKG_CONFIG_PATH
# names it); OpenGL ES 3 is WebGL 2, OpenAL is emscripten's own, and libcurl and fontconfig are
# not used: downloads go through the browser's fetch and the font is a packed file.
#
# HUELEAF_WEB_THREADS: pthreads for a cross-origin isolated page (SharedArrayBuffer); off, one
# thread, whose job queue runs its jobs inline.
option(HUELEAF_WEB_THREADS "Build the browser game with pthreads" ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(CLIPPER REQUIRED IMPORTED_TARGET polyclipping)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# Page import (a raster page traced to line art: TurboJPEG and potrace) has no use without files
# to import: the browser build links neither. Their targets stand empty, and nothing the game
# calls there reaches the code that needs them.
add_library(PkgConfig::TURBOJPEG INTERFACE IMPORTED)
add_library(Potrace::potrace INTERFACE IMPORTED)
find_package(nlohmann_json 3 REQUIRED)
# The game throws and catches (a sequence's exception is logged, parsers report bad input):
# emscripten's exception support, which its default build leaves out.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Coroutines' symmetric transfer is a tail call, which clang 14 needs the wasm feature for (every
# current browser has it).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# Its libc++ (13) has the coroutine types only as std::experimental's, which clang 14 warns of.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
if(HUELEAF_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
find_package(Threads REQUIRED)

# What emscripten provides itself: the GLES 3 headers over WebGL 2 and its OpenAL.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
add_library(PkgConfig::EGL INTERFACE IMPORTED)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

# Folders of src/backends left out: what the browser has no use for or cannot run.
set(HUELEAF_WEB_SKIPPED_BACKENDS ads_services cloud_store)

function(hueleaf_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(child IN_LIST HUELEAF_WEB_SKIPPED_BACKENDS)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

if(HUELEAF_WERROR)
  set_property(DIRECTORY APPEND PROPERTY COMPILE_OPTIONS -Werror)
endif()
add_subdirectory(src/platform)
file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src/*)
list(SORT children)
foreach(child ${children})
  if(NOT child STREQUAL "src/platform" AND IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child}
     AND EXISTS ${CMAKE_SOURCE_DIR}/${child}/CMakeLists.txt)
    add_subdirectory(${child})
  endif()
endforeach()
