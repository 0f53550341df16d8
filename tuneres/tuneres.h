/* tuneres: the programs' picture library. It holds the start-up logo, its
 * mask and the connection animation, and decodes and encodes JPEG files. The
 * programs load it by file name at run time (libtuneres.so) and find its
 * three entries by these names, which stand for its ordinals 1 to 3:
 *
 *   1  TuneresDecodeJpegFile      decode a JPEG file
 *   2  TuneresWriteJpegFile       write a picture as a JPEG file
 *   3  TuneresDecodeJpegResource  decode one of the library's own pictures
 *
 * A picture is one block from malloc: the header below followed by its
 * pixels, rows from the top, 32 bits a pixel as 0xFFRRGGBB in native byte
 * order (the layout of QImage::Format_RGB32). The caller owns it and frees it
 * with free(). Every entry answers NULL (or 0) on any failure: unreadable,
 * damaged, truncated or empty data, or a picture that cannot be decoded
 * within the memory cap.
 *
 * A picture larger than TUNERES_MAX_SIDE on a side or TUNERES_MAX_PIXELS in
 * all is decoded scaled down by the decoder itself (by 7/8, 6/8 ... 1/8 of
 * its size, the largest that fits), so that a large scan still gives a
 * picture. One that does not fit even at 1/8, or whose decoding would take
 * more than TUNERES_MAX_DECODER_MEMORY, is refused as too large. */
#ifndef TUNERES_TUNERES_H
#define TUNERES_TUNERES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TUNERES_EXPORT __attribute__((visibility("default")))

#define TUNERES_MAX_SIDE 16384
#define TUNERES_MAX_PIXELS (32 * 1024 * 1024)
#define TUNERES_MAX_DECODER_MEMORY (512L * 1024 * 1024)

/* Why a file gave no picture (TuneresDecodeJpegFileWhy). */
#define TUNERES_DECODED 0
#define TUNERES_UNREADABLE 1 /* missing, not a regular file, empty */
#define TUNERES_DAMAGED 2    /* not a JPEG, or damaged or cut short */
#define TUNERES_TOO_LARGE 3  /* over 64 MB, or not decodable within the memory cap */

/* Picture ids of the resource type "JPEG". */
#define TUNERES_LOGO 105        /* start-up logo with the product name */
#define TUNERES_LOGO_MASK 106   /* its mask, same size: white opaque, black clear */
#define TUNERES_CONNECTING 112  /* 16 equal frames of a turning disc, top to bottom */

typedef struct TuneresPicture {
  int32_t width;
  int32_t height;
  int32_t stride; /* bytes from one row to the next */
  uint32_t* pixels; /* points just behind this header, inside the same block */
} TuneresPicture;

/* Entry 1. width and height (either may be NULL) receive the size. */
TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegFile(const char* path, int32_t* width,
                                                     int32_t* height);

/* Entry 1 with the reason of a failure in *problem (one of the values
 * above; problem may be NULL). Not an entry of the original library: a
 * caller that does not find it uses entry 1. */
TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegFileWhy(const char* path, int32_t* width,
                                                        int32_t* height, int32_t* problem);

/* Entry 2. Non-zero when the whole file was written; an existing file is
 * replaced only then. */
TUNERES_EXPORT int32_t TuneresWriteJpegFile(const TuneresPicture* picture, const char* path);

/* Entry 3. type is "JPEG"; id one of the picture ids above. */
TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegResource(const char* type, int32_t id,
                                                         int32_t* width, int32_t* height);

/* Not an entry of the library: the decoder behind entries 1 and 3 over bytes
 * in memory, for the tests and the fuzz target that link the codec itself. */
TuneresPicture* TuneresDecodeJpegMemory(const unsigned char* data, unsigned long size);
/* The same with the reason of a failure (problem may be NULL). */
TuneresPicture* TuneresDecodeJpegMemoryWhy(const unsigned char* data, unsigned long size,
                                           int32_t* problem);

#ifdef __cplusplus
}
#endif

#endif
