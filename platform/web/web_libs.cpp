// Pieces of the desktop's libraries that come from the build here: stb's decoder and PNG
// writer (Debian's libstb-dev headers; its shared library is what the desktop links), and
// the loaded-object walk the renderer makes, which finds no shared objects in a page.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <link.h>
#include <stb_image.h>
#include <stb_image_write.h>

extern "C" int dl_iterate_phdr(int (*)(struct dl_phdr_info*, size_t, void*), void*) { return 0; }
