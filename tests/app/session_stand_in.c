/* Stands in for the terminal session program in a test of zolt-term's
   start: shows what it was started with (its process, whether SIGINT is
   blocked, its arguments and one variable of its environment) and ends
   with status 7. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, NULL, &blocked);
  printf("pid %d\nSIGINT blocked %d\n", (int)getpid(), sigismember(&blocked, SIGINT));
  for (int i = 0; i < argc; i++) printf("[%s]\n", argv[i]);
  const char* value = getenv("ZOLT_TEST_VALUE");
  printf("ZOLT_TEST_VALUE [%s]\n", value ? value : "(none)");
  return 7;
}
