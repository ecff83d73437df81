// One clock for every time-out and pacing decision.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Milliseconds on CLOCK_MONOTONIC: it never jumps with the wall clock; only differences mean
// anything.
int64_t MonotonicMs(void);

#ifdef __cplusplus
}
#endif
