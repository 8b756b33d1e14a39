/* Preloaded into a quib process by bench_startup: the first SDL_RenderPresent
 * writes the monotonic clock (nanoseconds, 8 bytes) to the file descriptor in
 * QUIB_PRESENT_FD, then every present goes on to SDL's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

struct SDL_Renderer;

void SDL_RenderPresent(struct SDL_Renderer* renderer) {
    static void (*real)(struct SDL_Renderer*) = NULL;
    static int reported = 0;
    if (real == NULL) real = (void (*)(struct SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    if (!reported) {
        reported = 1;
        const char* fd = getenv("QUIB_PRESENT_FD");
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
        if (fd != NULL && write(atoi(fd), &ns, sizeof ns) != (ssize_t)sizeof ns) reported = 1;
    }
}
