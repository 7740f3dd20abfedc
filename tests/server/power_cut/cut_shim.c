// Preloaded into hilo-server by the power-cut test: a disk that loses at a power cut every
// write to the database's files that no fsync or fdatasync has covered yet.
//
// Writes go to the real files as usual (the process reads them back), and are kept in a side
// buffer as well. A sync of a file copies its buffered writes, in order, into FILE.durable,
// which therefore holds what the disk would still hold after a cut. The cut is the Nth sync
// of any of the files (HILO_CUT_AT_SYNC): it and every later sync never return, the process
// goes on answering whatever it answers without them for HILO_CUT_GRACE_MS, then it is
// killed; HILO_CUT_MARK is created at the cut. The test then puts the .durable files in place
// of the real ones. Directory entries are taken as durable: only file contents are modelled.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kFiles = 3, kMaxFd = 65536 };
static const char* const kSuffixes[kFiles] = {"", "-wal", "-journal"};

struct op {
  off_t offset;  // a write's offset, or the length a truncate leaves
  size_t length;
  char* data;  // NULL: a truncate
};

struct file {
  char path[4096];
  char durable[4200];
  int shadowReady;
  struct op* ops;
  size_t count, capacity;
};

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static struct file files[kFiles];
static signed char fdFile[kMaxFd];  // index into files + 1; 0: not watched
static int configured = -1;
static long cutAt = 0;
static long graceMs = 300;
static long syncs = 0;
static int cut = 0;

#define REAL(name)                        \
  static __typeof__(name)* real_##name; \
  if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static void configure(void) {
  if (configured >= 0) return;
  const char* base = getenv("HILO_CUT_PATH");
  configured = base != NULL && *base != '\0';
  if (!configured) return;
  for (int i = 0; i < kFiles; ++i) {
    snprintf(files[i].path, sizeof files[i].path, "%s%s", base, kSuffixes[i]);
    snprintf(files[i].durable, sizeof files[i].durable, "%s%s.durable", base, kSuffixes[i]);
  }
  const char* at = getenv("HILO_CUT_AT_SYNC");
  if (at != NULL) cutAt = atol(at);
  const char* grace = getenv("HILO_CUT_GRACE_MS");
  if (grace != NULL) graceMs = atol(grace);
}

static int fileOf(const char* path) {
  configure();
  if (!configured || path == NULL) return -1;
  for (int i = 0; i < kFiles; ++i)
    if (strcmp(path, files[i].path) == 0) return i;
  return -1;
}

static int watchedFd(int fd) {
  if (fd < 0 || fd >= kMaxFd) return -1;
  return fdFile[fd] - 1;
}

static ssize_t realPwrite(int fd, const void* buf, size_t n, off_t at) {
  REAL(pwrite64);
  return real_pwrite64(fd, buf, n, at);
}

// The durable copy starts as the file is when this process first opens it: what a restart
// after a cut finds is all durable.
static void startShadow(struct file* f) {
  if (f->shadowReady) return;
  REAL(open64);
  REAL(close);
  int out = real_open64(f->durable, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int in = real_open64(f->path, O_RDONLY | O_CLOEXEC);
  char block[65536];
  off_t at = 0;
  ssize_t got;
  while (in >= 0 && (got = pread(in, block, sizeof block, at)) > 0) {
    realPwrite(out, block, (size_t)got, at);
    at += got;
  }
  if (in >= 0) real_close(in);
  real_close(out);
  f->shadowReady = 1;
}

static void keep(int index, off_t offset, const void* data, size_t length) {
  struct file* f = &files[index];
  if (f->count == f->capacity) {
    f->capacity = f->capacity ? 2 * f->capacity : 64;
    f->ops = realloc(f->ops, f->capacity * sizeof *f->ops);
  }
  struct op* o = &f->ops[f->count++];
  o->offset = offset;
  o->length = length;
  o->data = NULL;
  if (data != NULL) {
    o->data = malloc(length ? length : 1);
    memcpy(o->data, data, length);
  }
}

static void applyKept(struct file* f) {
  REAL(open64);
  REAL(close);
  REAL(ftruncate64);
  int out = real_open64(f->durable, O_WRONLY | O_CLOEXEC);
  for (size_t i = 0; i < f->count; ++i) {
    struct op* o = &f->ops[i];
    if (o->data == NULL) {
      real_ftruncate64(out, o->offset);
    } else {
      realPwrite(out, o->data, o->length, o->offset);
      free(o->data);
    }
  }
  f->count = 0;
  if (out >= 0) real_close(out);
}

static void blockForever(void) {
  for (;;) pause();
}

static void* killer(void* unused) {
  (void)unused;
  usleep((useconds_t)(graceMs * 1000));
  raise(SIGKILL);
  return NULL;
}

// Copies the file's kept writes into its durable copy; at and after the cut, never returns.
static void covered(int fd) {
  int index = watchedFd(fd);
  if (index < 0) return;
  pthread_mutex_lock(&mutex);
  ++syncs;
  if (!cut && cutAt > 0 && syncs >= cutAt) {
    cut = 1;
    const char* mark = getenv("HILO_CUT_MARK");
    if (mark != NULL) {
      FILE* m = fopen(mark, "w");
      if (m != NULL) {
        fprintf(m, "%ld\n", syncs);
        fclose(m);
      }
    }
    pthread_t t;
    pthread_create(&t, NULL, killer, NULL);
  }
  if (cut) {
    pthread_mutex_unlock(&mutex);
    blockForever();
  }
  applyKept(&files[index]);
  pthread_mutex_unlock(&mutex);
}

static int opened(const char* path, int fd) {
  int index = fileOf(path);
  if (fd < 0 || fd >= kMaxFd) return fd;
  pthread_mutex_lock(&mutex);
  fdFile[fd] = (signed char)(index + 1);
  if (index >= 0) startShadow(&files[index]);
  pthread_mutex_unlock(&mutex);
  return fd;
}

static mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return opened(path, real_open64(path, flags, mode));
}

// The same call on a 64-bit system.
int open(const char* path, int flags, ...) __attribute__((alias("open64")));

int close(int fd) {
  REAL(close);
  if (fd >= 0 && fd < kMaxFd) {
    pthread_mutex_lock(&mutex);
    fdFile[fd] = 0;
    pthread_mutex_unlock(&mutex);
  }
  return real_close(fd);
}

static ssize_t wrote(int fd, off_t at, const void* buf, ssize_t n) {
  int index = watchedFd(fd);
  if (index < 0 || n <= 0) return n;
  pthread_mutex_lock(&mutex);
  keep(index, at, buf, (size_t)n);
  pthread_mutex_unlock(&mutex);
  return n;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  return wrote(fd, at, buf, realPwrite(fd, buf, n, at));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  return pwrite64(fd, buf, n, at);
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write);
  if (watchedFd(fd) < 0) return real_write(fd, buf, n);
  off_t at = lseek(fd, 0, SEEK_CUR);
  return wrote(fd, at, buf, real_write(fd, buf, n));
}

int ftruncate64(int fd, off_t length) {
  REAL(ftruncate64);
  int rc = real_ftruncate64(fd, length);
  int index = watchedFd(fd);
  if (rc == 0 && index >= 0) {
    pthread_mutex_lock(&mutex);
    keep(index, length, NULL, 0);
    pthread_mutex_unlock(&mutex);
  }
  return rc;
}

int ftruncate(int fd, off_t length) {
  return ftruncate64(fd, length);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  covered(fd);
  return real_fdatasync(fd);
}

int fsync(int fd) {
  REAL(fsync);
  covered(fd);
  return real_fsync(fd);
}

int unlink(const char* path) {
  REAL(unlink);
  int index = fileOf(path);
  int rc = real_unlink(path);
  if (rc == 0 && index >= 0) {
    pthread_mutex_lock(&mutex);
    struct file* f = &files[index];
    for (size_t i = 0; i < f->count; ++i) free(f->ops[i].data);
    f->count = 0;
    real_unlink(f->durable);
    f->shadowReady = 0;
    pthread_mutex_unlock(&mutex);
  }
  return rc;
}
