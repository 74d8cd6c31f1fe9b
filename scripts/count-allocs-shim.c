/* Counts every heap allocation of a process, loaded with LD_PRELOAD by scripts/count-allocs.
 * Each entry point forwards to glibc's own (__libc_malloc and the rest), so nothing else of the
 * allocator changes. At exit the count goes to the file named by COUNT_ALLOCS_OUT (else to
 * standard error). With COUNT_ALLOCS_TRACE=FILE and COUNT_ALLOCS_TRACE_AFTER=N, every allocation
 * past the first N also writes its call stack (raw addresses, one line each) to FILE, followed
 * at exit by the process's memory map, so the allocations can be named afterwards.
 * With COUNT_ALLOCS_MARK=TEXT, the count reported is the one at the first fwrite of the
 * program that holds TEXT (a log line written when its frame loop ends), and tracing stops
 * there: what the program's teardown allocates is left out.
 * The file gets two numbers: the whole process's count, then the main thread's alone (the
 * others' depend on timing, as a network thread's do).
 * With COUNT_ALLOCS_CALLERS=FILE and COUNT_ALLOCS_FRAMES=A-B, the allocations made between the
 * A-th and the B-th buffer swap (SDL_GL_SwapWindow: frames of a windowed run) are also counted by
 * whose code makes them, the first caller above the allocator and the C/C++ runtimes (the
 * executable, the GL driver, SDL...), and written to FILE at exit, one "count library" a line. */
#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dlfcn.h>
#include <unistd.h>

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);

static unsigned long long calls;
static unsigned long long mainCalls; /* of the thread that started the process */
static pid_t mainThread;
static unsigned long long traceAfter = ~0ull;
static int traceFd = -1;
static __thread int inTrace;
static const char* mark;
static int marked;
static unsigned long long markedCalls, markedMainCalls;
static unsigned long long swaps, fromSwap = ~0ull, toSwap;
static const char* callersOut;
#define MAX_CALLERS 64
static struct {
    const void* base;
    char name[128]; /* copied: a library the program closes takes its name with it */
    unsigned long long n;
} callers[MAX_CALLERS];
static int callerCount;
static int callersLock;

static int runtime(const char* name) {
    return !name || strstr(name, "libc.so") || strstr(name, "libstdc++") || strstr(name, "libgcc_s") || strstr(name, "count-allocs-shim") ||
           strstr(name, "ld-linux");
}

static void countCaller(void) {
    void* frames[16];
    int depth = backtrace(frames, 16);
    Dl_info info = {0};
    const void* base = NULL;
    const char* name = "(unknown)";
    for (int i = 1; i < depth; ++i) {
        if (!dladdr(frames[i], &info) || runtime(info.dli_fname)) continue;
        base = info.dli_fbase;
        name = info.dli_fname;
        break;
    }
    while (__atomic_exchange_n(&callersLock, 1, __ATOMIC_ACQUIRE)) {}
    int k = 0;
    while (k < callerCount && callers[k].base != base) ++k;
    if (k == callerCount && callerCount < MAX_CALLERS) {
        callers[k].base = base;
        strncpy(callers[k].name, name, sizeof callers[k].name - 1);
        ++callerCount;
    }
    if (k < callerCount) ++callers[k].n;
    __atomic_store_n(&callersLock, 0, __ATOMIC_RELEASE);
}

static void putText(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

static void putNumber(int fd, unsigned long long v, char end) {
    char buf[32];
    int i = (int)sizeof buf;
    buf[--i] = end;
    do {
        buf[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    putText(fd, buf + i, sizeof buf - (size_t)i);
}

static void count(void) {
    if (inTrace) return; /* the tracer's own */
    unsigned long long n = __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
    if (mainThread == 0 || gettid() == mainThread) __atomic_add_fetch(&mainCalls, 1, __ATOMIC_RELAXED);
    if (callersOut) {
        const unsigned long long frame = __atomic_load_n(&swaps, __ATOMIC_RELAXED);
        if (frame >= fromSwap && frame < toSwap) {
            inTrace = 1;
            countCaller();
            inTrace = 0;
        }
    }
    if (traceFd < 0 || n <= traceAfter || marked) return;
    inTrace = 1;
    void* frames[24];
    int depth = backtrace(frames, 24);
    char line[24 * 19 + 2];
    size_t len = 0;
    for (int i = 1; i < depth; ++i) {
        len += (size_t)snprintf(line + len, sizeof line - len, "%p ", frames[i]);
    }
    line[len++] = '\n';
    putText(traceFd, line, len);
    inTrace = 0;
}

__attribute__((constructor)) static void start(void) {
    mainThread = getpid();
    const char* trace = getenv("COUNT_ALLOCS_TRACE");
    const char* after = getenv("COUNT_ALLOCS_TRACE_AFTER");
    mark = getenv("COUNT_ALLOCS_MARK");
    if (mark && !*mark) mark = NULL;
    const char* framesSpan = getenv("COUNT_ALLOCS_FRAMES");
    callersOut = getenv("COUNT_ALLOCS_CALLERS");
    if (callersOut && *callersOut && framesSpan && sscanf(framesSpan, "%llu-%llu", &fromSwap, &toSwap) == 2) {
        inTrace = 1;
        void* warm[2];
        backtrace(warm, 2);
        inTrace = 0;
    } else {
        callersOut = NULL;
    }
    if (trace && *trace) {
        inTrace = 1;
        void* warm[2];
        backtrace(warm, 2); /* loads the unwinder now, not inside a traced call */
        inTrace = 0;
        traceAfter = after ? strtoull(after, NULL, 10) : 0;
        traceFd = open(trace, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
}

/* Runs after the program's own static destructors (the loader's finalizers come last). */
__attribute__((destructor)) static void finish(void) {
    unsigned long long n = marked ? markedCalls : __atomic_load_n(&calls, __ATOMIC_RELAXED);
    unsigned long long m = marked ? markedMainCalls : __atomic_load_n(&mainCalls, __ATOMIC_RELAXED);
    if (mark && !marked) putText(2, "count-allocs: the mark was never written; the whole run is counted\n", 67);
    const char* out = getenv("COUNT_ALLOCS_OUT");
    int fd = out && *out ? open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644) : 2;
    if (fd >= 0) {
        if (fd == 2) putText(fd, "allocations: ", 13);
        putNumber(fd, n, ' ');
        putNumber(fd, m, '\n');
        if (fd != 2) close(fd);
    }
    if (callersOut) {
        int c = open(callersOut, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int k = 0; c >= 0 && k < callerCount; ++k) {
            putNumber(c, callers[k].n, ' ');
            putText(c, callers[k].name, strlen(callers[k].name));
            putText(c, "\n", 1);
        }
        if (c >= 0) close(c);
    }
    if (traceFd >= 0) {
        putText(traceFd, "maps\n", 5);
        int maps = open("/proc/self/maps", O_RDONLY);
        char buf[4096];
        ssize_t r;
        while (maps >= 0 && (r = read(maps, buf, sizeof buf)) > 0) putText(traceFd, buf, (size_t)r);
        if (maps >= 0) close(maps);
        close(traceFd);
        traceFd = -1;
    }
}

void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    count();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) {
    count();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) {
    count();
    return __libc_pvalloc(size);
}

size_t fwrite(const void* data, size_t size, size_t n, FILE* stream) {
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real) real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    if (mark && !marked && size * n >= strlen(mark) && memmem(data, size * n, mark, strlen(mark))) {
        markedCalls = __atomic_load_n(&calls, __ATOMIC_RELAXED);
        markedMainCalls = __atomic_load_n(&mainCalls, __ATOMIC_RELAXED);
        marked = 1;
    }
    return real(data, size, n, stream);
}

/* Frames of a windowed run: one buffer swap each. */
void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    __atomic_add_fetch(&swaps, 1, __ATOMIC_RELAXED);
}
