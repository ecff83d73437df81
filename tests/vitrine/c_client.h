/* Entry points of the C client, called from the C++ tests. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VITRINE_C_LAYOUT_COUNT = 11 };

/* Sizes and offsets as a C compiler lays the records out, in a fixed order. */
void vitrine_c_layout(size_t* out);
/* Draws "+1 5.0" at the first main-window position; counts the vertices and point area. */
void vitrine_c_draw(int* sommets, int* aire_points);

#ifdef __cplusplus
}
#endif
