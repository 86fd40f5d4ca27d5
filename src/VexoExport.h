#pragma once

// Marks the library's public surface. The shared library is built with
// hidden visibility, so only what carries VEXO_API is exported from it. On
// Windows the library's own build exports (it defines VEXO_BUILDING_LIBRARY)
// and its consumers import.
#if defined(_WIN32)
#if defined(VEXO_BUILDING_LIBRARY)
#define VEXO_API __declspec(dllexport)
#else
#define VEXO_API __declspec(dllimport)
#endif
#else
#define VEXO_API __attribute__((visibility("default")))
#endif
