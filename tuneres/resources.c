/* Entry 3: the library's own pictures, compiled in from art/ (see
 * embed_pictures.cmake). */
#include <string.h>

#include "tuneres/pictures.h"
#include "tuneres/tuneres.h"

/* Looks up one of the library's compiled-in JPEGs by type and id and decodes it afresh on each
   call, so every successful call hands back a separate block for the caller to free. */
typedef struct Resource {
  int32_t id;
  const unsigned char* data;
  unsigned long size;
} Resource;

TUNERES_EXPORT TuneresPicture* TuneresDecodeJpegResource(const char* type, int32_t id,
                                                         int32_t* width, int32_t* height) {
  const Resource resources[] = {
      {TUNERES_LOGO, tuneres_logo, sizeof tuneres_logo},
      {TUNERES_LOGO_MASK, tuneres_logo_mask, sizeof tuneres_logo_mask},
      {TUNERES_CONNECTING, tuneres_connecting, sizeof tuneres_connecting},
  };
  TuneresPicture* picture = NULL;
  if (type != NULL && strcmp(type, "JPEG") == 0) {
    for (size_t i = 0; i < sizeof resources / sizeof resources[0]; ++i) {
      if (resources[i].id == id) picture = TuneresDecodeJpegMemory(resources[i].data, resources[i].size);
    }
  }
  /* Sizes are stored on failure too: an unknown id or a failed decode leaves picture NULL and
     writes 0 to both. */
  if (width != NULL) *width = picture != NULL ? picture->width : 0;
  if (height != NULL) *height = picture != NULL ? picture->height : 0;
  return picture;
}
