/*
 * Expands one six-entry macro for kinds 0 to 3 into a constant table of 4 x 6 = 24 rows.
 */
#include "api/ServerRetry.h"

#define VEXO_RETRY_ROW(kind)                                                                                 \
    {kind, 0.0f, 0.0f}, {kind, 0.0f, 0.15f}, {kind, 0.125f, 0.0f}, {kind, -0.125f, 0.0f}, {kind, 0.25f, 0.0f}, \
        {kind, -0.25f, 0.0f}

const ServerRetryInfo serverRetryInfos[24] = {VEXO_RETRY_ROW(0), VEXO_RETRY_ROW(1), VEXO_RETRY_ROW(2),
                                              VEXO_RETRY_ROW(3)};

#undef VEXO_RETRY_ROW
