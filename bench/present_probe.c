/* Preloaded into a quib process by the benchmarks that time its frames: every
 * SDL_RenderPresent goes on to SDL's own and then writes the monotonic clock
 * (nanoseconds, 8 bytes) to the file descriptor in QUIB_PRESENT_FD, which the
 * benchmark reads until the process ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

struct SDL_Renderer;

void SDL_RenderPresent(struct SDL_Renderer* renderer) {
    static void (*real)(struct SDL_Renderer*) = NULL;
    static int fd = -2;
    if (real == NULL) real = (void (*)(struct SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    if (fd == -2) {
        const char* name = getenv("QUIB_PRESENT_FD");
        fd = name != NULL ? atoi(name) : -1;
    }
    if (fd < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
    if (write(fd, &ns, sizeof ns) != (ssize_t)sizeof ns) fd = -1;
}
