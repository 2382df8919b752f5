// The picture writer that the plot tier's page raster uses, compiled here because the Windows
// build has no stb library to link (the reader is compiled with the engine's picture files).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
