// The plug-in site of rekkatool: status texts on a terminal, the result
// kept for printing, and collisions answered by a policy (ask on the
// terminal, update, skip).
#pragma once

#include <cstdio>
#include <optional>

#include "include/plugin.h"
#include "platform/com/component.h"

namespace rekkatool {

enum class ExistingPolicy { kAsk, kUpdate, kSkip };

class TerminalSite final
    : public vantrel::com::Object<TerminalSite,
                                  vantrel::com::Implements<IPluginSite, IID_IPluginSite>> {
 public:
  // Questions are read from in and asked on out.
  TerminalSite(ExistingPolicy policy, std::FILE* in, std::FILE* out)
      : policy_(policy), in_(in), out_(out) {}

  HRESULT GetParentWindow(PluginWindow* window) override;
  HRESULT SetStatusText(const OLECHAR* text) override;
  HRESULT SetProgress(uint32_t position, uint32_t total) override;
  HRESULT ReportResult(const PluginResult* result) override;
  HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) override;

  const std::optional<PluginResult>& result() const { return result_; }

 private:
  ExistingPolicy policy_;
  std::FILE* in_;
  std::FILE* out_;
  std::optional<PluginResult> result_;
};

}  // namespace rekkatool
