// Arbitrary template texts against a small catalogue held in memory. The
// input is split at zero bytes into the texts of the nine templates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/pages/disc_list.h"
#include "rekka/pages/memory_disc.h"
#include "rekka/pages/template_expander.h"
#include "rekka/pages/tests/memory_templates.h"

namespace {

using namespace rekka::pages;

class FuzzServices final : public PageServices {
 public:
  FuzzServices() {
    std::vector<ListedDisc> discs = {{1, "abba", "Gold"},
                                     {2, "3 Doors", "Away"},
                                     {3, "\xc3\x89lan", ""},
                                     {4, "", "<b>"},
                                     {5, "Zed", "Z%Z"}};
    list_ = std::make_shared<const CDiscList>(7, std::move(discs));
  }
  SharedDiscList DiscList() override { return list_; }
  std::unique_ptr<DiscFields> FieldsOfListed(const ListedDisc& d) override {
    auto fields = std::make_unique<MemoryDisc>(d.id);
    fields->Put("Artist", std::string(d.artist)).Put("Title", std::string(d.title));
    return fields;
  }
  bool WriteCover(std::string_view bytes, std::string* file_name) override {
    *file_name = "/tmp/cover " + std::to_string(bytes.size()) + ".jpg";
    return true;
  }

 private:
  SharedDiscList list_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"allist", "query",  "disc",    "track", "qdisc",
                                       "dtrack", "alitem", "dalitem", "cover"};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  rekka::pages::testing::MemoryTemplates templates;
  for (const char* name : kNames) {
    size_t end = input.find('\0');
    templates.Set(name, std::string(input.substr(0, end)));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  MemoryDisc disc(0x7a0b2c09);
  disc.Put("Artist", "A<b>")
      .Put("Title", "T&")
      .Put("TrackCount", 3)
      .Put("Track1", "one\n")
      .Put("Time1", 13500)
      .Put("Time2", -1)
      .Put("Artist2", "x")
      .Put("Lyric3", " la ")
      .Put("Instrumental2", 1)
      .Put("Mono", "1");
  disc.set_cover("jpeg");
  FuzzServices services;
  for (const char* top : {"disc", "track", "allist", "query"}) {
    TemplateExpander expander(&templates, &services, "/m/\"x\"%/c.rkc");
    expander.set_output_limit(1 << 20);
    expander.set_disc(&disc);
    expander.set_track(top[0] == 't' ? 1 : -1);
    expander.set_filter(top[0] == 'q' ? 'A' : kFilterAll);
    std::string page = expander.Expand(top, true);
    if (page.size() > (1 << 20)) __builtin_trap();
  }
  return 0;
}
