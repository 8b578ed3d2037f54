/* Preloaded into zolt-term by a test: a Ctrl-C (SIGINT) that arrives while
   the program's libraries are being initialised, before its own code runs. */
#include <signal.h>

__attribute__((constructor)) static void interrupt_while_loading(void) { raise(SIGINT); }
