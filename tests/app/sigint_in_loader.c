/* Given to zolt-term as LD_AUDIT by a test: a Ctrl-C (SIGINT) that arrives
   while the dynamic loader prepares the program, before any code of the
   program or its libraries runs. */
#include <link.h>
#include <signal.h>

unsigned int la_version(unsigned int version) {
  raise(SIGINT);
  return version;
}
