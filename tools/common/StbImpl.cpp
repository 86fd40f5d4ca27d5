// The implementations of stb's image reader and writer, compiled once for all
// tools. The writer saves PNGs (debug images, synthetic frames); the reader
// serves only tools that read files the project makes itself (vexo-compare,
// vexo-train-eval): vexo-decode and vexo-diagnose, which read files from
// anywhere, decode with libpng, libjpeg and readers of their own.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
