# Shared CMake helpers: warnings, sanitizers, library areas, programs and tests.

# The command that runs a test of the windows on an X server of its own (empty without Xvfb):
# cmake/xvfb_run.sh, which takes xvfb-run's -a and -s and lets the server choose a free
# display, so that the tests run in parallel never share one.
find_program(ORVL_XVFB Xvfb)
if(ORVL_XVFB)
  set(ORVL_XVFB_COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/xvfb_run.sh)
else()
  set(ORVL_XVFB_COMMAND "")
endif()

# The LAPACK of the suite's small linear algebra (eigenvectors of a few moments, the LU solve
# of a few layer types): Debian's reference LAPACK and BLAS (liblapack3, libblas3), linked
# from their own folders, so that no program loads OpenBLAS, whose pool of threads starts
# with every program, spins on all its cores and, under a limit of the address space
# (ulimit -v) too small for a thread per core, ends the program with SIGINT before main;
# without them, the LAPACK that CMake finds. ORVL_LAPACK holds what a target links.
find_library(ORVL_REFERENCE_LAPACK NAMES liblapack.so.3 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/lapack
             NO_DEFAULT_PATH)
find_library(ORVL_REFERENCE_BLAS NAMES libblas.so.3 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/blas NO_DEFAULT_PATH)
if(ORVL_REFERENCE_LAPACK AND ORVL_REFERENCE_BLAS)
  # The reference BLAS is linked to the program itself, so that LAPACK finds it loaded and
  # does not take the system's BLAS (OpenBLAS) in its place.
  set(ORVL_LAPACK ${ORVL_REFERENCE_LAPACK} -Wl,--no-as-needed ${ORVL_REFERENCE_BLAS} -Wl,--as-needed)
else()
  find_package(LAPACK REQUIRED)
  set(ORVL_LAPACK LAPACK::LAPACK)
endif()

# orvl_add_area_directories(<root> [BINARY_DIR <dir>] [EXCLUDE_FROM_ALL])
# Adds every direct sub-directory of `root` that has a CMakeLists.txt, built in <dir>/<name>
# (by default where add_subdirectory puts it).
function(orvl_add_area_directories root)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL" "BINARY_DIR" "" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true ${root}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      set(binary "")
      if(A_BINARY_DIR)
        get_filename_component(name ${child} NAME)
        set(binary ${A_BINARY_DIR}/${name})
      endif()
      if(A_EXCLUDE_FROM_ALL)
        add_subdirectory(${child} ${binary} EXCLUDE_FROM_ALL)
      else()
        add_subdirectory(${child} ${binary})
      endif()
    endif()
  endforeach()
endfunction()

# orvl_add_suite(<source root> [BINARY_DIR <dir>] [EXCLUDE_FROM_ALL])
# Every area of the suite: the library, the refinement program, the other programs and the
# kit, one directory per target as each CMakeLists.txt defines it. The main build adds them
# all; the fuzz tree (fuzz/) adds the same directories, so that its targets link the very
# targets of the main build, and builds only what they link.
function(orvl_add_suite source_root)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL" "BINARY_DIR" "" ${ARGN})
  foreach(top library refinement programs kit)
    if(NOT EXISTS ${source_root}/${top})
      continue()
    endif()
    set(options "")
    if(A_BINARY_DIR)
      list(APPEND options BINARY_DIR ${A_BINARY_DIR}/${top})
    endif()
    if(A_EXCLUDE_FROM_ALL)
      list(APPEND options EXCLUDE_FROM_ALL)
    endif()
    orvl_add_area_directories(${source_root}/${top} ${options})
  endforeach()
endfunction()

function(orvl_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # The refinement's code families are enumerations whose switches name every value: a new
  # value is a warning at each switch that does not handle it yet.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/refinement/")
    target_compile_options(${target} PRIVATE -Wswitch-enum)
  endif()
  if(ORVL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# orvl_library(<area> SOURCES <src>... [LINKS <target>...])
# Builds the library area target orvl_<area>; its headers are included from the
# project root ("library/<area>/<module>.hpp"). Tests in tests/test_*.cpp become
# one test program, test_orvl_<area>.
function(orvl_library area)
  orvl_component(orvl_${area} ${ARGN})
endfunction()

# orvl_component(<target> SOURCES <src>... [LINKS <target>...] [NO_TESTS])
# A static library of a program's own code (refinement/<area>, programs/<name>),
# named freely (ks_dims, ...), with the directory's tests as test_<target>
# (NO_TESTS for a second target of a directory whose tests another one runs).
function(orvl_component target)
  cmake_parse_arguments(A "NO_TESTS" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_LINKS})
  orvl_target_options(${target})
  if(ORVL_SANITIZE)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVL_LIBRARY_TARGETS ${target})
  if(NOT A_NO_TESTS)
    orvl_tests(${target} ${target})
  endif()
endfunction()

# orvl_program(<name> SOURCES <src>... [LINKS <target>...] [NO_INSTALL]): one deliverable.
# Each program is linked into the build tree's folder bin/ as well, where the programs that
# start others find them side by side (as in an installation, where all go to bin/).
function(orvl_program name)
  cmake_parse_arguments(A "NO_INSTALL" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  orvl_target_options(${name})
  if(NOT A_NO_INSTALL)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    add_custom_command(TARGET ${name} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/bin/${name}
                       VERBATIM)
    install(TARGETS ${name} RUNTIME DESTINATION bin)
  endif()
endfunction()

# Test program of a directory: every tests/test_*.cpp beside the calling
# CMakeLists.txt, linked with `links` and GoogleTest.
function(orvl_tests name)
  if(NOT ORVL_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  if(NOT test_sources)
    return()
  endif()
  set(test_target test_${name})
  add_executable(${test_target} ${test_sources})
  target_include_directories(${test_target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${test_target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  orvl_target_options(${test_target})
  set(data_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  if(NOT EXISTS ${data_dir})
    set(data_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  target_compile_definitions(${test_target} PRIVATE ORVL_TEST_DATA="${data_dir}"
                             ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${test_target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# orvl_window_screenshot_test(<target> <test name> [OFFSCREEN] SOURCES <src>... LINKS <target>...
#                             [DEFINITIONS <definition>...] [SCREEN <width>x<height>]
#                             [SMALL_SCREENS <width>x<height>...])
# A test program of a windowed program on the Qt backend, which saves its screenshots in
# <build>/screenshots (SCREENSHOTS_DIR): run under an X server of its own when Xvfb is
# there (ORVL_XVFB_COMMAND; a screen of 1280x1024 unless SCREEN says otherwise), on Qt's
# offscreen platform otherwise; nothing is built without Qt 6. Under Xvfb, its suites named
# <Name>_Small_Screen run once more on each of the SMALL_SCREENS (tests <test name>.<size>).
# OFFSCREEN runs it on the offscreen platform in any case (a platform without OpenGL).
function(orvl_window_screenshot_test target test)
  if(NOT ORVL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "OFFSCREEN" "SCREEN" "SOURCES;LINKS;DEFINITIONS;SMALL_SCREENS" ${ARGN})
  if(NOT A_SCREEN)
    set(A_SCREEN 1280x1024)
  endif()
  find_package(Qt6 6.4 QUIET COMPONENTS Widgets Test)
  if(NOT Qt6_FOUND)
    return()
  endif()
  add_executable(${target} ${A_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_LINKS} kit_headless kit_qt Qt6::Widgets Qt6::Test GTest::gtest
                        GTest::gtest_main)
  orvl_target_options(${target})
  target_compile_definitions(${target} PRIVATE ORVL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               SCREENSHOTS_DIR="${CMAKE_BINARY_DIR}/screenshots" ${A_DEFINITIONS})
  if(ORVL_XVFB_COMMAND AND NOT A_OFFSCREEN)
    add_test(NAME ${test} COMMAND ${ORVL_XVFB_COMMAND} -a -s "-screen 0 ${A_SCREEN}x24" $<TARGET_FILE:${target}>)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
    # The tests of a suite named <Name>_Small_Screen again on each of the smaller screens.
    foreach(size ${A_SMALL_SCREENS})
      add_test(NAME ${test}.${size} COMMAND ${ORVL_XVFB_COMMAND} -a -s "-screen 0 ${size}x24" $<TARGET_FILE:${target}>
                                            --gtest_filter=*_Small_Screen.*)
      set_tests_properties(${test}.${size} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
    endforeach()
  else()
    add_test(NAME ${test} COMMAND ${target})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endif()
endfunction()
