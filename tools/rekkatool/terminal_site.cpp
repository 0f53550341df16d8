#include "tools/rekkatool/terminal_site.h"

#include <unistd.h>

#include <string>

#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "tools/rekkatool/terminal_text.h"

namespace rekkatool {

namespace {

std::string FieldText(ICatalogueRecord* record, const char16_t* name, const char* fallback) {
  VARIANT v;
  VariantInit(&v);
  std::string text = fallback;
  if (SUCCEEDED(record->GetField(name, &v))) vantrel::com::VariantToUtf8(v, &text);
  VariantClear(&v);
  return text;
}

}  // namespace

HRESULT TerminalSite::GetParentWindow(PluginWindow* window) {
  if (!window) return E_INVALIDARG;
  *window = nullptr;
  return S_OK;
}

HRESULT TerminalSite::SetStatusText(const OLECHAR* text) {
  if (text && isatty(fileno(out_))) {
    std::fprintf(out_, "%s\n", vantrel::text::Utf16ToUtf8(text).c_str());
  }
  return S_OK;
}

HRESULT TerminalSite::SetProgress(uint32_t /*position*/, uint32_t /*total*/) { return S_OK; }

HRESULT TerminalSite::ReportResult(const PluginResult* result) {
  if (!result || result->size != sizeof(PluginResult)) return E_INVALIDARG;
  result_ = *result;
  return S_OK;
}

HRESULT TerminalSite::QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) {
  if (!record || !answer) return E_INVALIDARG;
  if (policy_ == ExistingPolicy::kUpdate) {
    *answer = kOverwriteUpdate | kOverwriteApplyToAll;
    return S_OK;
  }
  if (policy_ == ExistingPolicy::kSkip) {
    *answer = kOverwriteSkip | kOverwriteApplyToAll;
    return S_OK;
  }
  uint32_t key = 0;
  record->GetKey(nullptr, &key);
  const ShownText shown(out_);
  std::fprintf(out_,
               "Record %08x already exists: %s - \"%s\".\n"
               "[u]pdate, [s]kip, [a]bort; U or S for all further ones: ",
               key, shown(FieldText(record, u"Artist", "Unknown Artist")).c_str(),
               shown(FieldText(record, u"Title", "Unknown CD")).c_str());
  std::fflush(out_);
  for (;;) {
    char line[64];
    // No more answers (end of input): leave this and every further record.
    if (!std::fgets(line, sizeof line, in_)) {
      std::fputc('\n', out_);
      *answer = kOverwriteSkip | kOverwriteApplyToAll;
      return S_OK;
    }
    switch (line[0]) {
      case 'u': *answer = kOverwriteUpdate; return S_OK;
      case 'U': *answer = kOverwriteUpdate | kOverwriteApplyToAll; return S_OK;
      case 's': *answer = kOverwriteSkip; return S_OK;
      case 'S': *answer = kOverwriteSkip | kOverwriteApplyToAll; return S_OK;
      case 'a':
      case 'A': *answer = kOverwriteAbort; return S_OK;
      default:
        std::fputs("Please answer u, s, a, U or S: ", out_);
        std::fflush(out_);
    }
  }
}

}  // namespace rekkatool
