# Makes the tests' home folders anew (cmake -DROOT=<folder> -DNAMES=<list file>
# -P test_homes.cmake), one for each test named in the list, a line each: what
# one run of the suite left there does not reach the next.
if(NOT ROOT OR NOT NAMES)
  message(FATAL_ERROR "ROOT and NAMES must be given")
endif()
file(REMOVE_RECURSE ${ROOT})
file(STRINGS ${NAMES} tests)
foreach(t ${tests})
  file(MAKE_DIRECTORY ${ROOT}/${t})
endforeach()
