/* zolt-term as the user starts it (<root>/bin/zolt-term): a small static
   program that holds Ctrl-C back (SIGINT blocked) and runs the terminal
   session program, <root>/lib/zolt/zolt-term, in its place, with the same
   arguments and environment; the session's exit status is the program's.
   The session program takes SIGINT with its own handler before anything
   else of its own runs, but the dynamic loader comes before it
   (milliseconds, tens of them on a loaded machine), and a Ctrl-C in that
   time would end it. The blocked mask lasts across exec: a Ctrl-C that
   comes while the session program loads waits for its handler, which
   drops it. A static program has no loader, and on x86-64 its entry point
   blocks SIGINT before even the C library's start-up code runs. */
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define ZOLT_STRING(x) #x
#define ZOLT_NUMBER(x) ZOLT_STRING(x)
/* The kernel's signal set of SIGINT alone. */
__attribute__((used)) static const unsigned long interrupt_only = 1UL << (SIGINT - 1);
/* The program's entry (the link names it): rt_sigprocmask(SIG_BLOCK,
   {SIGINT}, NULL), then the C library's own entry, _start, as if the
   kernel had gone there. %rsp and %rdx (an exit routine from a loader, if
   any) are what _start reads; %rdx is kept in %r9 across the call, which
   changes only %rax, %rcx and %r11. */
__asm__(
    ".text\n"
    ".globl zolt_term_entry\n"
    ".type zolt_term_entry, @function\n"
    "zolt_term_entry:\n"
    "  mov %rdx, %r9\n"
    "  mov $" ZOLT_NUMBER(SYS_rt_sigprocmask) ", %eax\n"
    "  mov $" ZOLT_NUMBER(SIG_BLOCK) ", %edi\n"
    "  lea interrupt_only(%rip), %rsi\n"
    "  xor %edx, %edx\n"
    "  mov $8, %r10d\n"
    "  syscall\n"
    "  mov %r9, %rdx\n"
    "  jmp _start\n"
    ".size zolt_term_entry, . - zolt_term_entry\n");
#else
/* Elsewhere, as early as the C library lets a program's code run. */
static void hold_interrupts(void) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigprocmask(SIG_BLOCK, &s, NULL);
}
__attribute__((used, section(".preinit_array"))) static void (*const hold_first)(void) = hold_interrupts;
#endif

int main(int argc, char** argv) {
  (void)argc;
  /* A file-size limit fails a write (EFBIG) rather than ending the
     program, here as in the session program (host/file_size_signal.h);
     the disposition lasts across exec. */
  signal(SIGXFSZ, SIG_IGN);
  /* <root>/bin/zolt-term (the folder's name in any case) starts
     <root>/lib/zolt/zolt-term; a zolt-term in a folder not called bin,
     which is then the root, starts lib/zolt/zolt-term below it. */
  static const char kSession[] = "/lib/zolt/zolt-term";
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || (size_t)n >= sizeof path) {
    fprintf(stderr, "zolt-term: cannot find its own folder: %s\n", n < 0 ? strerror(errno) : "name too long");
    return 127;
  }
  path[n] = '\0';
  char* slash = strrchr(path, '/');
  if (slash == NULL) return 127;
  *slash = '\0';
  const size_t length = strlen(path);
  if (length >= 4 && strcasecmp(path + length - 4, "/bin") == 0) path[length - 4] = '\0';
  if (strlen(path) + sizeof kSession > sizeof path) {
    fprintf(stderr, "zolt-term: its folder's name is too long\n");
    return 127;
  }
  strcat(path, kSession);
  execv(path, argv);
  fprintf(stderr, "zolt-term: cannot start %s: %s\n", path, strerror(errno));
  return 127;
}
