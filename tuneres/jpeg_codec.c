/* The JPEG decoder and encoder behind the library's entries, on libjpeg
 * (libjpeg-turbo). Errors of the library end the call through longjmp; every
 * allocation made before is released on that path too. */
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
/* jpeglib.h needs size_t and FILE declared first */
#include <jerror.h>
#include <jpeglib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tuneres/tuneres.h"

/* Files larger than this are no cover picture; they are not read at all. */
#define MAX_FILE_BYTES (64L * 1024 * 1024)
/* What the decoder may take for its own buffers (progressive pictures keep
 * every coefficient of the full-size picture, whatever the output scale);
 * more ends the call instead of the process. */
#define MAX_DECODER_MEMORY TUNERES_MAX_DECODER_MEMORY

typedef struct ErrorTrap {
  struct jpeg_error_mgr base;
  jmp_buf escape;
} ErrorTrap;

static void Fail(j_common_ptr cinfo) {
  ErrorTrap* trap = (ErrorTrap*)cinfo->err;
  longjmp(trap->escape, 1);
}

/* Warnings are damage too, except stray bytes between markers, which many
 * cameras write and which hide nothing: data cut short or out of sequence
 * would show as a grey or garbled picture, so it gives none. */
static void Warn(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) Fail(cinfo);
}

static void Silent(j_common_ptr cinfo) { (void)cinfo; }

static void InitTrap(ErrorTrap* trap) {
  jpeg_std_error(&trap->base);
  trap->base.error_exit = Fail;
  trap->base.emit_message = Warn;
  trap->base.output_message = Silent;
}

static TuneresPicture* NewPicture(int32_t width, int32_t height) {
  size_t stride = (size_t)width * 4;
  TuneresPicture* picture = malloc(sizeof(TuneresPicture) + stride * (size_t)height);
  if (picture == NULL) return NULL;
  picture->width = width;
  picture->height = height;
  picture->stride = (int32_t)stride;
  picture->pixels = (uint32_t*)(picture + 1);
  return picture;
}

static int SizeIsSane(JDIMENSION width, JDIMENSION height) {
  return width > 0 && height > 0 && width <= TUNERES_MAX_SIDE && height <= TUNERES_MAX_SIDE &&
         (unsigned long long)width * height <= TUNERES_MAX_PIXELS;
}

/* A side scaled by eighths, rounded up as the decoder does. */
static JDIMENSION Scaled(JDIMENSION side, unsigned eighths) {
  return (JDIMENSION)(((unsigned long long)side * eighths + 7) / 8);
}

/* The largest output scale (in eighths, 8 = full size) at which the
 * picture fits the limits; 0 when not even 1/8 does. */
static unsigned FittingEighths(JDIMENSION width, JDIMENSION height) {
  for (unsigned eighths = 8; eighths >= 1; --eighths) {
    if (SizeIsSane(Scaled(width, eighths), Scaled(height, eighths))) return eighths;
  }
  return 0;
}

/* The decoder's own out-of-memory errors mean the picture is too large. */
static int32_t ProblemOf(const struct jpeg_error_mgr* err) {
  return err->msg_code == JERR_OUT_OF_MEMORY || err->msg_code == JERR_NO_BACKING_STORE ||
                 err->msg_code == JERR_TFILE_CREATE
             ? TUNERES_TOO_LARGE
             : TUNERES_DAMAGED;
}

static void Report(int32_t* problem, int32_t value) {
  if (problem != NULL) *problem = value;
}

/* Adobe writes CMYK inverted; the usual conversion multiplies it back. */
static void CmykRowToRgb32(const unsigned char* cmyk, uint32_t* out, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    uint32_t k = cmyk[3];
    uint32_t r = cmyk[0] * k / 255, g = cmyk[1] * k / 255, b = cmyk[2] * k / 255;
    out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

static int DecodeRows(struct jpeg_decompress_struct* cinfo, TuneresPicture* picture,
                      unsigned char* cmyk_row) {
  while (cinfo->output_scanline < cinfo->output_height) {
    unsigned char* row =
        (unsigned char*)picture->pixels + (size_t)cinfo->output_scanline * (size_t)picture->stride;
    JSAMPROW target = cmyk_row != NULL ? cmyk_row : row;
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) return 0;
    if (cmyk_row != NULL) CmykRowToRgb32(cmyk_row, (uint32_t*)row, cinfo->output_width);
  }
  return 1;
}

TuneresPicture* TuneresDecodeJpegMemoryWhy(const unsigned char* data, unsigned long size,
                                           int32_t* problem) {
  Report(problem, TUNERES_DAMAGED);
  if (data == NULL || size == 0) return NULL;
  struct jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  /* volatile: changed between setjmp and a longjmp back to it */
  TuneresPicture* volatile picture = NULL;
  unsigned char* volatile cmyk_row = NULL;
  volatile int32_t failure = TUNERES_DAMAGED;
  cinfo.err = &trap.base;
  InitTrap(&trap);
  if (setjmp(trap.escape) != 0) {
    Report(problem, failure == TUNERES_TOO_LARGE ? failure : ProblemOf(&trap.base));
    jpeg_destroy_decompress(&cinfo);
    free(picture);
    free(cmyk_row);
    return NULL;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = MAX_DECODER_MEMORY;
  jpeg_mem_src(&cinfo, data, size);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 ||
      cinfo.image_height == 0) {
    jpeg_destroy_decompress(&cinfo);
    return NULL;
  }
  unsigned eighths = FittingEighths(cinfo.image_width, cinfo.image_height);
  if (eighths == 0) {
    Report(problem, TUNERES_TOO_LARGE);
    jpeg_destroy_decompress(&cinfo);
    return NULL;
  }
  cinfo.scale_num = eighths;
  cinfo.scale_denom = 8;
  int cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  picture = NewPicture((int32_t)cinfo.output_width, (int32_t)cinfo.output_height);
  if (cmyk) cmyk_row = malloc((size_t)cinfo.output_width * 4);
  if (picture == NULL || (cmyk && cmyk_row == NULL)) {
    failure = TUNERES_TOO_LARGE;
    longjmp(trap.escape, 1);
  }
  if (!DecodeRows(&cinfo, picture, cmyk_row)) longjmp(trap.escape, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  free(cmyk_row);
  Report(problem, TUNERES_DECODED);
  return picture;
}

TuneresPicture* TuneresDecodeJpegMemory(const unsigned char* data, unsigned long size) {
  return TuneresDecodeJpegMemoryWhy(data, size, NULL);
}

/* The whole of a regular file in one malloc block, or NULL. A pipe or a
 * device named as a picture is refused at once instead of waited on. */
static unsigned char* ReadWholeFile(const char* path, long* size, int32_t* problem) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat info;
  unsigned char* data = NULL;
  int regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  if (regular && info.st_size > MAX_FILE_BYTES) Report(problem, TUNERES_TOO_LARGE);
  if (regular && info.st_size <= MAX_FILE_BYTES) {
    size_t length = (size_t)info.st_size, done = 0;
    data = malloc(length);
    while (data != NULL && done < length) {
      ssize_t got = read(fd, data + done, length - done);
      if (got <= 0) {
        free(data);
        data = NULL;
      } else {
        done += (size_t)got;
      }
    }
    *size = (long)length;
  }
  close(fd);
  return data;
}

static void ReportSize(const TuneresPicture* picture, int32_t* width, int32_t* height) {
  if (width != NULL) *width = picture != NULL ? picture->width : 0;
  if (height != NULL) *height = picture != NULL ? picture->height : 0;
}

TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegFileWhy(const char* path, int32_t* width,
                                                        int32_t* height, int32_t* problem) {
  TuneresPicture* picture = NULL;
  long size = 0;
  Report(problem, TUNERES_UNREADABLE);
  unsigned char* data = path != NULL ? ReadWholeFile(path, &size, problem) : NULL;
  if (data != NULL) picture = TuneresDecodeJpegMemoryWhy(data, (unsigned long)size, problem);
  free(data);
  ReportSize(picture, width, height);
  return picture;
}

TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegFile(const char* path, int32_t* width,
                                                     int32_t* height) {
  return TuneresDecodeJpegFileWhy(path, width, height, NULL);
}

static int EncodeTo(FILE* file, const TuneresPicture* picture) {
  struct jpeg_compress_struct cinfo;
  ErrorTrap trap;
  cinfo.err = &trap.base;
  InitTrap(&trap);
  if (setjmp(trap.escape) != 0) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = (JDIMENSION)picture->width;
  cinfo.image_height = (JDIMENSION)picture->height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = (unsigned char*)picture->pixels + (size_t)cinfo.next_scanline * (size_t)picture->stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

/* Written beside the target and renamed over it, so that a failed write
 * never leaves half a picture in the place of a good one. */
TUNERES_EXPORT int32_t TuneresWriteJpegFile(const TuneresPicture* picture, const char* path) {
  if (picture == NULL || path == NULL || picture->pixels == NULL ||
      !SizeIsSane((JDIMENSION)(picture->width > 0 ? picture->width : 0),
                  (JDIMENSION)(picture->height > 0 ? picture->height : 0)) ||
      picture->stride < picture->width * 4) {
    return 0;
  }
  size_t length = strlen(path);
  char* temporary = malloc(length + 8);
  if (temporary == NULL) return 0;
  memcpy(temporary, path, length);
  memcpy(temporary + length, ".XXXXXX", 8);
  int fd = mkstemp(temporary);
  if (fd >= 0) fchmod(fd, 0644); /* mkstemp makes it private; a cover is not */
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : NULL;
  int written = file != NULL && EncodeTo(file, picture);
  if (file != NULL) {
    written = fflush(file) == 0 && fsync(fileno(file)) == 0 && written;
    written = fclose(file) == 0 && written;
  } else if (fd >= 0) {
    close(fd);
  }
  if (written) written = rename(temporary, path) == 0;
  if (!written && fd >= 0) unlink(temporary);
  free(temporary);
  return written;
}
