// The properties the fuzz targets check on each input. A broken one aborts, so that the fuzzer
// keeps the input as a crash and the corpus replay fails on it.
#pragma once
#include <cstdio>
#include <cstdlib>

#define VERIFIE(condition)                                                                        \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
