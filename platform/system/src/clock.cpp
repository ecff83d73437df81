/*
 * Reads the monotonic clock in milliseconds, unaffected by wall-clock changes.
 */
#include "system/clock.h"

#include <time.h>

extern "C" int64_t MonotonicMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
