# The browser game's executable, included by src/app/CMakeLists.txt under emscripten.
# HUELEAF_WEB_FONT_DIR: Debian's fonts-dejavu-core folder, whose DejaVu Sans is packed.
set(HUELEAF_WEB_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of DejaVuSans.ttf")

add_executable(hueleaf web_main.cpp)
target_link_libraries(hueleaf PRIVATE hueleaf_platform hueleaf_engine hueleaf_session hueleaf_catalog
                                      hueleaf_services hueleaf_scenes hueleaf_app_flags hueleaf_app
                                      hueleaf_backend_openal hueleaf_backend_sdl hueleaf_backend_gles3
                                      hueleaf_backend_sqlite
                                      hueleaf_backend_sdl_log hueleaf_backend_web hueleaf_vector PkgConfig::SDL2)
target_compile_definitions(hueleaf PRIVATE HUELEAF_VERSION="${PROJECT_VERSION}")
# The one-thread build sits beside the threaded one in the site: hueleaf-single.js and its files.
if(HUELEAF_WEB_THREADS)
  set(web_output hueleaf)
else()
  set(web_output hueleaf-single)
endif()
set_target_properties(hueleaf PROPERTIES OUTPUT_NAME ${web_output})
set(web_page ${CMAKE_SOURCE_DIR}/dist/web)
set(web_link_options
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sTOTAL_STACK=1MB
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sFETCH=1
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','IDBFS']"
    -sENVIRONMENT=web,worker
    "SHELL:--pre-js ${web_page}/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/ui@/assets/ui"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sounds@/assets/sounds"
    "SHELL:--preload-file ${HUELEAF_WEB_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${HUELEAF_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
if(HUELEAF_WEB_THREADS)
  # Workers made up front: a thread started while main runs could not begin before main
  # returned to the browser, and the job queue, the writer and the remote config start theirs.
  list(APPEND web_link_options -sPTHREAD_POOL_SIZE=6)
endif()
# The link stops at -O1: binaryen 108's post-emscripten pass (run from -O2 on) breaks this
# module's exception-handling calls; its ordinary -O2 passes then run on their own.
list(APPEND web_link_options -O1)
target_link_options(hueleaf PRIVATE ${web_link_options})
find_program(HUELEAF_WASM_OPT wasm-opt REQUIRED)
set(wasm_features --enable-threads --enable-mutable-globals --enable-bulk-memory --enable-sign-ext
                  --enable-tail-call)
add_custom_command(TARGET hueleaf POST_BUILD
                   COMMAND ${HUELEAF_WASM_OPT} -O2 ${wasm_features} $<TARGET_FILE_DIR:hueleaf>/${web_output}.wasm
                           -o $<TARGET_FILE_DIR:hueleaf>/${web_output}.wasm
                   COMMENT "Optimising ${web_output}.wasm" VERBATIM)
set_property(TARGET hueleaf APPEND PROPERTY LINK_DEPENDS ${web_page}/pre.js)
