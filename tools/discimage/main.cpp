// discimage DESCRIPTION OUTPUT.cue [--xmcd OUTPUT.xmcd]
// Synthesises a disc image (a cue sheet and its .bin) from a disc description.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cdaudio/testing/disc_description.h"
#include "platform/cdaudio/testing/image_writer.h"
#include "tools/discimage/xmcd_writer.h"

namespace cdt = vantrel::cdaudio::testing;

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--xmcd") == 0)) {
    std::fprintf(stderr, "usage: discimage DESCRIPTION OUTPUT.cue [--xmcd OUTPUT.xmcd]\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "discimage: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text(1 << 20, '\0');  // a description is a few lines
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  cdt::DiscDescription disc;
  std::string error;
  if (FAILED(cdt::ParseDiscDescription(text, &disc, &error))) {
    std::fprintf(stderr, "discimage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (FAILED(cdt::WriteDiscImage(disc, argv[2]))) {
    std::fprintf(stderr, "discimage: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 5 && FAILED(WriteXmcd(disc, argv[4]))) {
    std::fprintf(stderr, "discimage: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
