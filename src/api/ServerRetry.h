#pragma once

#include "VexoExport.h"

#include <cstdint>

// Retries of a reading on a server. The interface keeps them for callers
// written against it; no value is used and the decode overloads that take
// them do nothing.
enum ServerRetries : int32_t {
    SERVER_RETRY_NONE = 0,
};

struct ServerRetryInfo {
    int32_t kind;
    float first;
    float second;
};

// Declared only: the server-retry overloads never look inside.
struct ImageByteData;

// Four kinds, each with the same six pairs; read by nothing.
extern VEXO_API const ServerRetryInfo serverRetryInfos[24];
