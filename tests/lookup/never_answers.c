// A name lookup that does not answer for a minute, preloaded into the quib
// binary by the exit test: as offline, where the system's resolver waits on
// a name server that is not there. It leaves "asked" in $QUIB_LOOKUP_MARKS
// when a lookup begins and "answered" when one returns, so the test can
// tell that the program ended while its lookup was still under way.
#define _GNU_SOURCE
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void mark(const char* name) {
    const char* dir = getenv("QUIB_LOOKUP_MARKS");
    if (dir == NULL) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** result) {
    (void)node;
    (void)service;
    (void)hints;
    (void)result;
    mark("asked");
    sleep(60);
    mark("answered");
    return EAI_AGAIN;
}
