#pragma once

// Marks the library's public surface: the shared library is built with hidden
// visibility, so only what carries VEXO_API is exported from it.
#if defined(_WIN32)
#define VEXO_API __declspec(dllexport)
#else
#define VEXO_API __attribute__((visibility("default")))
#endif
