# Helpers shared by every folder's CMakeLists.txt.
#
#   yul_library(name SOURCES ... [NATIVE_SOURCES ...] [WINDOWS_SOURCES ...]
#               [DEPS ...])
#       Product code. SOURCES need no operating system and build in every
#       configuration; WINDOWS_SOURCES are added only for Windows, and
#       NATIVE_SOURCES (the platform boundary of native builds) only elsewhere.
#       Windows builds optimise product code for size, since the module is
#       carried by every archive; only the hot sources, marked with
#       yul_speed_sources (the decoding loops, the cipher, the hash of the key
#       derivation, the CRC-32), stay optimised for speed.
#   yul_speed_sources(source...)
#       Marks hot sources of a library defined in the same folder. Where two
#       of them compile the same inline function, the shipped module keeps
#       the copy of the one named first (see yul_whole_module_objects).
#   yul_whole_module_objects(out library...)
#       The objects of the libraries in the order the shipped module links
#       them when it is optimised as one program (YUL_WHOLE_MODULE).
#   yul_test(name SOURCES ... [DEPS ...] [WINDOWS_ONLY] [NATIVE_ONLY])
#       A GoogleTest executable; its tests are discovered at ctest time and
#       run with TZ=UTC. YUL_SOURCE_DIR and YUL_BUILD_DIR are compiled in.
#   yul_display_test(name)
#       A test that drives windows on a Wine display takes one for itself.
#   yul_discover_tests(target [DISPLAY])
#       The tests of a GoogleTest executable, discovered at ctest time and
#       run with TZ=UTC; with DISPLAY they take the display's lock (programs
#       that open windows).
#   yul_fuzz(name SOURCES ... [DEPS ...])   libFuzzer target (fuzz build only)
#   yul_bench(name SOURCES ... [DEPS ...])  Google Benchmark program (bench build only)

set(YUL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(YUL_WINDOWS ${WIN32})

# Flags of all product code: no exceptions, no RTTI, no thread-safe statics,
# so that the module links with no C run-time. YUL_PRODUCT_OPTIONS holds
# them for a link that compiles code too (see YUL_WHOLE_MODULE below).
add_library(yul_product_flags INTERFACE)
target_include_directories(yul_product_flags INTERFACE ${YUL_ROOT})
set(YUL_PRODUCT_OPTIONS -Wall -Wextra -Werror -fno-exceptions -fno-rtti -fno-threadsafe-statics)
if(YUL_WINDOWS)
  list(APPEND YUL_PRODUCT_OPTIONS
    -fno-asynchronous-unwind-tables -fno-stack-protector -ffunction-sections)
  target_compile_definitions(yul_product_flags INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()
# 32-bit Windows code, which is what ships: arguments are pushed rather than
# stored into an area reserved in each frame, no frame pointer is kept, and
# frames are aligned to the 4 bytes the system guarantees (the few functions
# that hold SSE values realign their own). Pushing arguments needs frames
# without stack probes, so every program that links product code has its
# whole stack committed at start: a frame larger than a page can then never
# step over the guard page. The module creates no thread. Code built for
# size branches through compares rather than jump tables, whose entries
# each take a relocation too, and aligns its arrays only as far as their
# types ask (speed code keeps every array of 32 bytes or more at 32).
# Size code takes the shortest encodings even where they cost instructions
# (-Oz: a small constant through a push and a pop, for one): it runs once
# per entry, header or buffer at most, beside system calls that cost far
# more.
set(YUL_SIZE_OPTIONS -Oz)
set(YUL_SPEED_OPTIONS -O2 -falign-jumps=1)
if(YUL_WINDOWS AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(YUL_STACK_SIZE 0x200000)
  list(APPEND YUL_SIZE_OPTIONS -fno-jump-tables -malign-data=abi)
  list(APPEND YUL_SPEED_OPTIONS -fjump-tables -malign-data=compat)
  list(APPEND YUL_PRODUCT_OPTIONS
    -fomit-frame-pointer -mpreferred-stack-boundary=2
    -mno-accumulate-outgoing-args -mno-stack-arg-probe)
  target_link_options(yul_product_flags INTERFACE
    "SHELL:-Xlinker --stack -Xlinker ${YUL_STACK_SIZE},${YUL_STACK_SIZE}")
  # The shipped module is optimised as one program across its cold code
  # (YUL_WHOLE_MODULE): functions called from one place are merged into
  # their caller, unused arguments and results go, and local calls take
  # their arguments in registers. Cold objects therefore carry the
  # compiler's intermediate form beside their plain code; every other
  # program links the plain code only. Hot sources are plain code only, so
  # the module gets them exactly as compiled.
  set(YUL_WHOLE_MODULE ON)
  list(APPEND YUL_SIZE_OPTIONS -flto -ffat-lto-objects)
  list(APPEND YUL_SPEED_OPTIONS -fno-lto)
  target_link_options(yul_product_flags INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:YUL_WHOLE_MODULE>>>:-fno-lto>")
endif()
target_compile_options(yul_product_flags INTERFACE ${YUL_PRODUCT_OPTIONS})

add_library(yul_test_flags INTERFACE)
target_include_directories(yul_test_flags INTERFACE ${YUL_ROOT})
target_compile_options(yul_test_flags INTERFACE -Wall -Wextra -Werror)
# Where tests find the sources and the build (Wine maps these paths too).
target_compile_definitions(yul_test_flags INTERFACE
  YUL_SOURCE_DIR="${YUL_ROOT}" YUL_BUILD_DIR="${CMAKE_BINARY_DIR}")
if(YUL_WINDOWS)
  target_link_options(yul_test_flags INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(yul_test_flags INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

if(YUL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(YUL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The Wine runner of the Windows tests. The x86_64 tests run here:
# scripts/wine-test runs them through scripts/wine-run, which sets up the
# private prefix, display and environment that scripts/test-env.sh
# prepared. The i686 tests run in the emulated guest of
# scripts/i686-guest.sh, which runs the programs listed in
# test-programs.txt once each before ctest starts (scripts/wine-test-once);
# there everything takes several times as long, and YUL_TIME_SCALE
# stretches the time limits of the tests that really run under ctest.
# GUI tests leave their screenshots in YUL_SHOT_DIR: the i686 ones beside
# the other builds', named i686-* (scripts/i686-guest/run-tests.sh).
set(YUL_GUEST_TESTS OFF)
set(YUL_TIME_SCALE 1)
set(YUL_SHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
if(YUL_WINDOWS)
  set(YUL_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix, home and temp root")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(YUL_GUEST_TESTS ON)
    set(YUL_TIME_SCALE 5)
    set(YUL_SHOT_DIR ${CMAKE_BINARY_DIR}/../screenshots)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${YUL_ROOT}/scripts/wine-test-once ${YUL_WINE_ROOT} ${CMAKE_BINARY_DIR}/test-runs)
    cmake_language(DEFER CALL yul_write_test_programs)
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${YUL_ROOT}/scripts/wine-test ${YUL_WINE_ROOT})
  endif()
endif()
# Seconds a GUI script may take.
math(EXPR YUL_GUI_TIMEOUT "180 * ${YUL_TIME_SCALE}")

macro(yul_add_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
endmacro()

function(yul_library name)
  cmake_parse_arguments(A "" "" "SOURCES;NATIVE_SOURCES;WINDOWS_SOURCES;DEPS" ${ARGN})
  set(sources ${A_SOURCES})
  if(YUL_WINDOWS)
    list(APPEND sources ${A_WINDOWS_SOURCES})
  else()
    list(APPEND sources ${A_NATIVE_SOURCES})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC yul_product_flags ${A_DEPS})
  if(YUL_WINDOWS)
    target_compile_options(${name} PRIVATE ${YUL_SIZE_OPTIONS})
  endif()
  # The core calls the front end's callbacks; in a test program the scripted
  # ones answer, linked after every product library that needs them.
  target_link_libraries(${name} INTERFACE
    "$<$<BOOL:$<TARGET_PROPERTY:YUL_TEST_PROGRAM>>:yul_test_support>")
endfunction()

# Test tooling in the fuzz build (the writer, the reference decoder, the
# model walk): kept under the sanitizers but without the fuzzer's coverage,
# whose comparison hooks made it most of a round-trip target's time. The
# fuzzer is steered by the product's own coverage only.
function(yul_fuzz_tooling_target target)
  if(YUL_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()
function(yul_fuzz_tooling_sources)
  if(YUL_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# The per-symbol code of the decoders in the fuzz build: edge coverage
# only, without the fuzzer's comparison hooks. Its compares are of window
# positions, model pointers and counts, which no input byte holds as such,
# and their hooks took a third to a half of the decoding targets' time.
function(yul_fuzz_hot_sources)
  if(YUL_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

# Hot sources of a library (Windows builds): back to -O2, with loops aligned
# but not the targets of jumps. Their set-up functions are marked
# [[gnu::cold]], which builds those for size.
function(yul_speed_sources)
  if(YUL_WINDOWS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${YUL_SPEED_OPTIONS}")
  endif()
  foreach(source ${ARGN})
    set_property(GLOBAL APPEND PROPERTY YUL_SPEED_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
endfunction()

# The objects of the libraries, for a module built with YUL_WHOLE_MODULE:
# the cold ones (intermediate form) of every library first, then the hot
# ones (plain code) in the order yul_speed_sources names them. The i686
# linker keys the plain copy of an inline function apart from its
# intermediate copy (by the symbol prefix), and takes the two as one
# function only when the intermediate copy comes first. Of two plain copies
# the first is kept, so the order of the hot lists decides which.
function(yul_whole_module_objects out)
  get_property(hot_sources GLOBAL PROPERTY YUL_SPEED_SOURCES)
  set(cold_objects "")
  set(hot_objects "")
  set(hot_patterns "")
  foreach(source ${hot_sources})
    get_filename_component(name ${source} NAME)
    string(REPLACE "." "\\." name ${name})
    list(APPEND hot_patterns ${name})
    foreach(library ${ARGN})
      get_target_property(directory ${library} SOURCE_DIR)
      get_target_property(sources ${library} SOURCES)
      list(TRANSFORM sources PREPEND ${directory}/)
      if(source IN_LIST sources)
        list(APPEND hot_objects "$<FILTER:$<TARGET_OBJECTS:${library}>,INCLUDE,/${name}\\.obj$>")
      endif()
    endforeach()
  endforeach()
  list(JOIN hot_patterns "|" alternatives)
  foreach(library ${ARGN})
    list(APPEND cold_objects
      "$<FILTER:$<TARGET_OBJECTS:${library}>,EXCLUDE,/(${alternatives})\\.obj$>")
  endforeach()
  set(${out} ${cold_objects} ${hot_objects} PARENT_SCOPE)
endfunction()

function(yul_test name)
  cmake_parse_arguments(A "WINDOWS_ONLY;NATIVE_ONLY" "" "SOURCES;DEPS" ${ARGN})
  if((A_WINDOWS_ONLY AND NOT YUL_WINDOWS) OR (A_NATIVE_ONLY AND YUL_WINDOWS)
     OR YUL_FUZZ OR YUL_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  # YUL_TEST_PROGRAM makes the platform library bring the scripted
  # callbacks after itself (see yul_library), wherever it lands in the order.
  set_target_properties(${name} PROPERTIES YUL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE yul_test_flags ${A_DEPS} GTest::gtest_main)
  yul_discover_tests(${name})
endfunction()

function(yul_discover_tests target)
  cmake_parse_arguments(A "DISPLAY" "" "" ${ARGN})
  set(properties ENVIRONMENT TZ=UTC)
  set(lane any)
  if(A_DISPLAY)
    # In the guest ctest only answers from the program's own run, which
    # scripts/i686-guest/run-tests.sh made in the display's lane.
    if(NOT YUL_GUEST_TESTS)
      list(APPEND properties RESOURCE_LOCK wine_display)
    endif()
    list(APPEND properties TIMEOUT 120)
    set(lane display)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
  if(YUL_GUEST_TESTS)
    set_property(GLOBAL APPEND PROPERTY YUL_TEST_PROGRAMS
      "${CMAKE_CURRENT_BINARY_DIR}\t$<TARGET_FILE:${target}>\t${lane}")
  endif()
endfunction()

# A test that drives windows on a Wine display. Here there is one, and the
# tests take turns on it; the guest has several, each with its own Wine
# set-up, and ctest hands each test one of them (gui-run.sh finds its own).
function(yul_display_test name)
  if(YUL_GUEST_TESTS)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS display:1)
  else()
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_display)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${YUL_GUI_TIMEOUT})
endfunction()

# test-programs.txt: one line a GoogleTest program, its working folder, the
# program and its lane ("display" for those that take the display's lock).
function(yul_write_test_programs)
  get_property(programs GLOBAL PROPERTY YUL_TEST_PROGRAMS)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt
    CONTENT "$<JOIN:${programs},\n>\n")
endfunction()

function(yul_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT YUL_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE yul_test_flags ${A_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # New inputs go to the corpus folder; the seeds the build writes and the
  # kept inputs of earlier findings are read from their own.
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(seeds ${CMAKE_BINARY_DIR}/fuzz-seeds/${name})
  set(regressions ${YUL_ROOT}/fuzz/regressions/${name})
  file(MAKE_DIRECTORY ${corpus} ${seeds})
  add_dependencies(${name} fuzz_seed_corpus)
  set(inputs ${corpus} ${seeds})
  if(EXISTS ${regressions})
    list(APPEND inputs ${regressions})
    add_test(NAME ${name}_regressions COMMAND ${name} -runs=0 -rss_limit_mb=2048 -timeout=10
             ${regressions})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${YUL_FUZZ_SECONDS}
           -rss_limit_mb=2048 -timeout=10 ${inputs})
endfunction()

function(yul_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT YUL_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE yul_test_flags ${A_DEPS} benchmark::benchmark)
endfunction()
