// The entry of libtuneport_qt.so, the module that holds the plug-ins'
// windows; tuneport loads it when it first shows one (lazy_dialogs.cpp).
#include "platform/com/component.h"
#include "tuneport/plugin_dialogs.h"

VANTREL_COM_EXPORT tuneport::PluginDialogs* TuneportNewPluginDialogs() {
  return tuneport::MakePluginDialogs().release();
}
