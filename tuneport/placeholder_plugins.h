// CCdplayerPlugin and CTextPlugin: registered and creatable, but they answer
// neither IImporter nor IExporter, so hosts leave them out of their lists.
#pragma once

#include <memory>

#include "tuneport/plugin_base.h"

namespace tuneport {

class CCdplayerPlugin final : public CPluginBase {
 public:
  CCdplayerPlugin() : CPluginBase(false, false, nullptr) {}

 protected:
  std::u16string GetName(int /*kind*/) override { return u"CDPLAYER.INI"; }
};

class CTextPlugin final : public CPluginBase {
 public:
  CTextPlugin() : CPluginBase(false, false, nullptr) {}

 protected:
  std::u16string GetName(int kind) override {
    return kind == 0 ? u"Delimited Text File" : u"Text File";
  }
};

}  // namespace tuneport
