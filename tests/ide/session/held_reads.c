/* Preloaded into zolt by a test: the reads of one file (ZOLT_TEST_HELD_FILE)
   held back as a slow disk holds them, until a gate file (ZOLT_TEST_HELD_GATE)
   exists. Meanwhile each read of at least a mebibyte of that file brings one
   byte, a hundredth of a second later, and marks that the file is being read
   (the gate's name with ".reading" added); once the gate is there, its reads
   are whole again. Other files are read as ever. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static ssize_t (*real_read)(int, void*, size_t);

static int held(int fd, size_t count) {
  const char* file = getenv("ZOLT_TEST_HELD_FILE");
  const char* gate = getenv("ZOLT_TEST_HELD_GATE");
  if (!file || !gate || count < (1u << 20) || access(gate, F_OK) == 0) return 0;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return strcmp(path, file) == 0;
}

ssize_t read(int fd, void* buf, size_t count) {
  if (!real_read) real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (held(fd, count)) {
    char mark[PATH_MAX];
    snprintf(mark, sizeof mark, "%s.reading", getenv("ZOLT_TEST_HELD_GATE"));
    const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0) close(made);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
    count = 1;
  }
  return real_read(fd, buf, count);
}
