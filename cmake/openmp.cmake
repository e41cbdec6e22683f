# The OpenMP run time of every program, test and benchmark, with the suite's start-up default
# of how its threads wait between regions (library/text/thread_wait.hpp).
#
# GCC's libgomp reads its wait policy once, in a constructor of its own. As a shared library
# it has done so before any code of the program runs, so nothing the program sets takes
# effect. Linked statically, its constructor is one of the program's own (default priority),
# and runs after Set_Default_Thread_Wait (priority 101). Every target that links
# OpenMP::OpenMP_CXX therefore gets libgomp's archive in place of the shared library, and the
# object of the default (target orvl_thread_wait of library/text), which nothing calls and an undefined-symbol option keeps in the link.
find_package(OpenMP REQUIRED)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
                  OUTPUT_VARIABLE ORVL_LIBGOMP_ARCHIVE OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_target_property(orvl_openmp_libs OpenMP::OpenMP_CXX INTERFACE_LINK_LIBRARIES)
  if(IS_ABSOLUTE "${ORVL_LIBGOMP_ARCHIVE}" AND EXISTS "${ORVL_LIBGOMP_ARCHIVE}"
     AND "${OpenMP_gomp_LIBRARY}" IN_LIST orvl_openmp_libs)
    list(TRANSFORM orvl_openmp_libs REPLACE "^${OpenMP_gomp_LIBRARY}$" "${ORVL_LIBGOMP_ARCHIVE}")
    set_property(TARGET OpenMP::OpenMP_CXX PROPERTY INTERFACE_LINK_LIBRARIES ${orvl_openmp_libs} orvl_thread_wait)
    set_property(TARGET OpenMP::OpenMP_CXX APPEND PROPERTY INTERFACE_LINK_OPTIONS
                 "LINKER:--undefined=Set_Default_Thread_Wait")
  else()
    message(WARNING "No static libgomp (${ORVL_LIBGOMP_ARCHIVE}): the programs' threads keep the "
                    "run time's own wait policy and spin after every parallel region")
  endif()
endif()
