# Makes the tests' folders anew (cmake -DROOT=<homes> -DSHARED=<folder>
# -DNAMES=<list file> -P test_homes.cmake): for the n-th test named in the
# list (a line each, counted from 0), its home ROOT/<test> and, in SHARED/<n>,
# its temporary folder t and its runtime folder r (private, as the desktop's
# is).
# What one run of the suite left there does not reach the next.
if(NOT ROOT OR NOT SHARED OR NOT NAMES)
  message(FATAL_ERROR "ROOT, SHARED and NAMES must be given")
endif()
file(REMOVE_RECURSE ${ROOT} ${SHARED})
file(STRINGS ${NAMES} tests)
set(n 0)
foreach(t ${tests})
  file(MAKE_DIRECTORY ${ROOT}/${t} ${SHARED}/${n}/t ${SHARED}/${n}/r)
  file(CHMOD ${SHARED}/${n}/r DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  math(EXPR n "${n} + 1")
endforeach()
