// The program's stored files are fixed-width records written raw, each read and written in one
// block. Writing replaces the whole file or nothing, so a crash or a full disk never leaves a
// half-written record behind.
#pragma once
#include <stddef.h>

#include "system/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A failed write loses the user's data: the result must be looked at.
#define RECORDFILE_CHECK_RESULT __attribute__((warn_unused_result))

// Reads at most `size` bytes of the file into `record` (a longer file gives its first `size`
// bytes) and sets *got to how many came; a short file gives fewer, and whether a partial record
// counts is the caller's choice. FALSE, with *got 0, when the file cannot be opened or read, or
// is no regular file (a FIFO, a device, a folder): those are refused without waiting on them.
RECORDFILE_CHECK_RESULT BOOL ReadRecordFile(const char* path, void* record, size_t size,
                                            size_t* got);

// Replaces the file with the `size` bytes of `record`: they go to a new file beside it, reach
// the disk, and only then take its name, so on any failure (FALSE) the old file is exactly as it
// was. A new file gets the mode fopen would give it, an existing one keeps its mode. Through a
// symbolic link the link's target is replaced and the link stays, provided every link on the
// way belongs to us or to root. An existing file whose mode bits do not let us write it (its
// owner's bits if it is ours, else its group's or the others') is refused, root included.
RECORDFILE_CHECK_RESULT BOOL WriteRecordFile(const char* path, const void* record, size_t size);

#ifdef __cplusplus
}
#endif
