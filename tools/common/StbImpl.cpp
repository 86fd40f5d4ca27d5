// The implementations of stb's image reader and writer, compiled once for all
// tools. The reader keeps only the formats the tools take (PNG, JPEG, BMP,
// GIF, PGM/PPM, TGA) and gives messages meant for users.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
