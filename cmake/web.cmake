# The web build: the program compiled to WebAssembly with Debian's emscripten, as a page in
# build/web/. Included by CMakeLists.txt when configured with emcmake; uses no emscripten ports
# (nothing is downloaded): the page draws into a canvas through the HTML5 API, ASYNCIFY lets the
# program's waiting key reads and delays give the browser its turn, and the working folder is kept in
# IndexedDB. The PNG writer and the SDL window are not part of it.
#
# Outputs: velomi.js, velomi.wasm, velomi.data (the shipped files), the same as velomi-threads.*
# with the threads' worker script, each again as *-fma.* (the escape-time step with the relaxed
# multiply-add), and the page (web/) copied beside them.

if(NOT VELOMI_PORTABLE_EXT)
  message(STATUS "web build: the software extended type (WebAssembly has no x87)")
endif()
add_compile_definitions(VELOMI_PORTABLE_EXT=1)
# The software extended type's operations inlined into the pixel loops (about 1.5 times faster in
# the browser; the same arithmetic).
add_compile_options(-fexceptions -mllvm -inline-threshold=2000)
# WebAssembly's 128-bit vectors: the escape-time lanes step two doubles at once
# (engines/quadratic_simd128.cpp).
add_compile_options(-msimd128)

set(VELOMI_WEB_LIB_SOURCES ${VELOMI_LIB_SOURCES})
# Not in the page: the PNG writer, and the picture tools' row renderer (used by src/cli/ only; it needs
# std::atomic_ref, which this libc++ lacks).
list(FILTER VELOMI_WEB_LIB_SOURCES EXCLUDE REGEX ".*/src/(platform/screenshot|platform/png_writer|engines/plane_rows)\\.cpp$")
# The escape-time lanes' step, built twice for each program: on SIMD128 alone, and with relaxed
# SIMD's multiply-add (VELOMI_SIMD128_FMA) for the engines that have it. This compiler encodes that
# instruction as the proposal's early opcode, which browsers no longer take: after the link,
# scripts/wasm-relaxed-madd.py rewrites each one (found by LLVM's disassembler) to the final
# f64x2.relaxed_nmadd, of the same length and operand order, and has node validate the module.
set(VELOMI_WEB_STEP_SOURCE ${CMAKE_SOURCE_DIR}/src/engines/quadratic_simd128.cpp)
list(REMOVE_ITEM VELOMI_WEB_LIB_SOURCES ${VELOMI_WEB_STEP_SOURCE})
find_program(VELOMI_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
find_program(VELOMI_NODE NAMES node nodejs REQUIRED)
set(VELOMI_WEB_RELAXED_MADD python3 ${CMAKE_SOURCE_DIR}/scripts/wasm-relaxed-madd.py --objdump ${VELOMI_LLVM_OBJDUMP}
    --node ${VELOMI_NODE})
file(GLOB VELOMI_WEB_FRONT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
file(GLOB VELOMI_WEB_MAIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/web/*.cpp)

# Two builds of the program, chosen by the page when it loads: velomi-threads.js, whose compute
# engines run on a pool of workers (one per core the browser reports), for a page that is
# cross-origin isolated (the server sends Cross-Origin-Opener-Policy: same-origin and
# Cross-Origin-Embedder-Policy: require-corp, so SharedArrayBuffer exists); and velomi.js on one
# thread for any other. A threaded build cannot start without SharedArrayBuffer. The threaded one
# has a fixed memory: the page's own code reads the program's memory, and a shared memory that
# grows would leave its views of it stale.
set(VELOMI_WEB_OUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page is put together")
file(GLOB VELOMI_WEB_SHIPPED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.PAL ${CMAKE_SOURCE_DIR}/data/velomi.mem)
set(VELOMI_WEB_PRELOAD "")
foreach(f IN LISTS VELOMI_WEB_SHIPPED)
  get_filename_component(name ${f} NAME)
  list(APPEND VELOMI_WEB_PRELOAD "SHELL:--preload-file ${f}@/shipped/${name}")
endforeach()

# The step's two objects for a program's core library: CORE_step and CORE_step_fma.
function(velomi_web_steps core)
  add_library(${core}_step OBJECT ${VELOMI_WEB_STEP_SOURCE})
  target_link_libraries(${core}_step PRIVATE ${core})
  add_library(${core}_step_fma OBJECT ${VELOMI_WEB_STEP_SOURCE})
  target_link_libraries(${core}_step_fma PRIVATE ${core})
  target_compile_options(${core}_step_fma PRIVATE -mrelaxed-simd)
  target_compile_definitions(${core}_step_fma PRIVATE VELOMI_SIMD128_FMA=1)
endfunction()

# The step's object STEP (made by velomi_web_steps) linked into TARGET; with FMA, the relaxed
# multiply-add rewritten after the link in OUTPUT_WASM.
function(velomi_web_link_step target step fma output_wasm)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${step}>)
  if(fma)
    target_link_options(${target} PRIVATE -mrelaxed-simd)
    add_custom_command(TARGET ${target} POST_BUILD COMMAND ${VELOMI_WEB_RELAXED_MADD} ${output_wasm} VERBATIM)
  endif()
endfunction()

# A program in its two forms: TARGET (OUTPUT.js), the step on SIMD128 alone, and TARGET_fma
# (OUTPUT-fma.js), the step with the relaxed multiply-add; one core library for both.
function(velomi_web_program target output threaded)
  add_library(${target}_core STATIC ${VELOMI_WEB_LIB_SOURCES} ${VELOMI_WEB_FRONT_SOURCES} ${FONT_CPP})
  target_include_directories(${target}_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(threaded)
    target_compile_options(${target}_core PUBLIC -pthread)
    target_compile_definitions(${target}_core PUBLIC VELOMI_WEB_THREADS=1)
  endif()
  velomi_web_steps(${target}_core)
  velomi_web_program_form(${target} ${target} ${output} OFF ${threaded})
  velomi_web_program_form(${target} ${target}_fma ${output}-fma ON ${threaded})
endfunction()

function(velomi_web_program_form program target output fma threaded)
  set(step ${program}_core_step)
  if(fma)
    set(step ${program}_core_step_fma)
  endif()
  add_executable(${target} ${VELOMI_WEB_MAIN_SOURCES})
  target_link_libraries(${target} PRIVATE ${program}_core)
  velomi_web_link_step(${target} ${step} ${fma} ${VELOMI_WEB_OUT}/${output}.wasm)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${VELOMI_WEB_OUT})
  # The shipped files (palettes and the counter), packed into OUTPUT.data and mounted at /shipped.
  target_link_options(${target} PRIVATE
    -fexceptions
    -sASYNCIFY=1
    -sASYNCIFY_STACK_SIZE=65536
    -sFORCE_FILESYSTEM=1
    -sEXIT_RUNTIME=0
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    "SHELL:-s EXPORTED_FUNCTIONS=['_main','_velomi_pointer','_velomi_drag_frame','_velomi_png_text']"
    -lidbfs.js
    ${VELOMI_WEB_PRELOAD})
  if(threaded)
    target_link_options(${target} PRIVATE
      -pthread
      -sENVIRONMENT=web,worker
      -sINITIAL_MEMORY=268435456
      "SHELL:-s PTHREAD_POOL_SIZE=navigator.hardwareConcurrency")
  else()
    target_link_options(${target} PRIVATE
      -sENVIRONMENT=web
      -sALLOW_MEMORY_GROWTH=1
      -sINITIAL_MEMORY=67108864)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VELOMI_WEB_SHIPPED})
endfunction()

velomi_web_program(velomi_web velomi OFF)
velomi_web_program(velomi_web_threads velomi-threads ON)

# The page itself: copied beside the program.
file(GLOB VELOMI_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
     ${CMAKE_SOURCE_DIR}/web/*.css)
set(VELOMI_WEB_PAGE_OUT "")
foreach(f IN LISTS VELOMI_WEB_PAGE)
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${VELOMI_WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${VELOMI_WEB_OUT}/${name}
    DEPENDS ${f})
  list(APPEND VELOMI_WEB_PAGE_OUT ${VELOMI_WEB_OUT}/${name})
endforeach()
add_custom_target(velomi_web_page ALL DEPENDS ${VELOMI_WEB_PAGE_OUT})

# The engines' unit tests (the lanes, the batches, the pool and the engine's threads), compiled as
# the threaded page is and run under node (make test-web): the vector step on WebAssembly's vectors
# against the single pixel, and the workers. Googletest from Debian's source package. The tests ask
# for a few threads at most, so a pool of 16 workers made at start-up serves them (a worker made
# later would wait for a turn of node's event loop that a blocked test never gives).
set(VELOMI_GTEST_SRC /usr/src/googletest/googletest)
if(EXISTS ${VELOMI_GTEST_SRC}/src/gtest-all.cc)
  # Twice, with each form of the step (velomi_web_tests_fma is run with node's relaxed SIMD on).
  add_library(velomi_web_gtest OBJECT ${CMAKE_SOURCE_DIR}/tests/engines/parallel_batch_test.cpp
              ${VELOMI_GTEST_SRC}/src/gtest-all.cc ${VELOMI_GTEST_SRC}/src/gtest_main.cc)
  target_include_directories(velomi_web_gtest PRIVATE ${VELOMI_GTEST_SRC} ${VELOMI_GTEST_SRC}/include)
  target_link_libraries(velomi_web_gtest PRIVATE velomi_web_threads_core)
  foreach(fma IN ITEMS OFF ON)
    set(form "")
    if(fma)
      set(form _fma)
    endif()
    add_executable(velomi_web_tests${form} $<TARGET_OBJECTS:velomi_web_gtest>)
    target_link_libraries(velomi_web_tests${form} PRIVATE velomi_web_threads_core)
    velomi_web_link_step(velomi_web_tests${form} velomi_web_threads_core_step${form} ${fma}
                         ${CMAKE_BINARY_DIR}/velomi_web_tests${form}.wasm)
    # Linked without the link-time optimiser (-O1 at the link; the objects stay optimised): it took
    # about a minute a test program.
    target_link_options(velomi_web_tests${form} PRIVATE -fexceptions -pthread -sENVIRONMENT=node,worker
                        -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=16 -sWASM_ASYNC_COMPILATION=0
                        -O1)
  endforeach()
endif()
