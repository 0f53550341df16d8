// Import and export plug-ins: the interfaces between a host (the catalogue
// browser, the player's introduction wizard, rekkatool) and the plug-in
// objects of tuneport, the class ids of those objects, and where hosts find
// them.
//
// A host creates a plug-in by class id asking for IPlugin, then asks it for
// IImporter or IExporter; a plug-in that answers neither is not listed. The
// operation runs synchronously on the host's thread; the plug-in holds the
// database and the site only while Import or Export runs.
//
// Texts are UTF-16. GetName allocates its out text with SysAllocString; the
// caller frees it with SysFreeString.
#pragma once

#include <cstdint>

#include "include/catalogue.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// The host's top-level window as a plug-in sees it: a QWidget* in this
// system, or null when the host has no window. Plug-ins use it only as the
// owner of their modal dialogs.
using PluginWindow = void*;

// What an operation did, passed to IPluginSite::ReportResult.
struct PluginResult {
  uint32_t size;        // sizeof(PluginResult), 24
  uint32_t valid_mask;  // which of the counts below are valid (kResultValid...)
  uint32_t processed;   // records handled, skipped ones included
  uint32_t created;     // new records
  uint32_t updated;     // existing records overwritten
  uint32_t skipped;     // records left alone
};
static_assert(sizeof(PluginResult) == 24);

inline constexpr uint32_t kResultValidProcessed = 1u << 0;
inline constexpr uint32_t kResultValidCreated = 1u << 1;
inline constexpr uint32_t kResultValidUpdated = 1u << 2;
inline constexpr uint32_t kResultValidSkipped = 1u << 3;
// The mask the plug-ins of tuneport report: every count is kept, skipped
// included.
inline constexpr uint32_t kResultValidMask =
    kResultValidProcessed | kResultValidCreated | kResultValidUpdated | kResultValidSkipped;

// Answers of IPluginSite::QueryOverwrite: the low byte is the answer; with
// kOverwriteApplyToAll it holds for every further collision of the operation.
inline constexpr uint32_t kOverwriteUpdate = 1;
inline constexpr uint32_t kOverwriteSkip = 2;
inline constexpr uint32_t kOverwriteAbort = 3;
inline constexpr uint32_t kOverwriteApplyToAll = 0x10000;

inline constexpr IID IID_IPlugin = vantrel::com::GuidLiteral("{C922A650-518F-11D3-8BDD-0080ADB8683C}");
inline constexpr IID IID_IImporter = vantrel::com::GuidLiteral("{C922A651-518F-11D3-8BDD-0080ADB8683C}");
inline constexpr IID IID_IExporter = vantrel::com::GuidLiteral("{C922A652-518F-11D3-8BDD-0080ADB8683C}");
inline constexpr IID IID_IPluginSite = vantrel::com::GuidLiteral("{9C55ACA0-5244-11D3-8BDD-0080ADB8683C}");
inline constexpr IID IID_ICddbImportOptions =
    vantrel::com::GuidLiteral("{5B1E0C12-7D4A-4F3B-9A61-2C8E4D7F0A31}");
inline constexpr IID IID_IPluginFailureText =
    vantrel::com::GuidLiteral("{0E3C7A52-9B1D-4C6E-8F20-5D4B3A1C9E77}");

// The identity under which a host creates a plug-in; no methods of its own.
struct IPlugin : IUnknown {
 protected:
  ~IPlugin() = default;
};

struct IPluginSite;

struct IImporter : IUnknown {
  // The name a host lists. E_POINTER for a null out pointer.
  virtual HRESULT GetName(BSTR* name) = 0;
  // Imports into database (required: E_INVALIDARG without it). site may be
  // null: then nothing is shown, no question is asked (existing records are
  // overwritten) and no result is reported. flags and path (null for none)
  // belong to each plug-in. E_ABORT when the user cancelled.
  virtual HRESULT Import(ICatalogue* database, IPluginSite* site, uint32_t flags,
                         const OLECHAR* path) = 0;

 protected:
  ~IImporter() = default;
};

struct IExporter : IUnknown {
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT Export(ICatalogue* database, IPluginSite* site, uint32_t flags,
                         const OLECHAR* path) = 0;

 protected:
  ~IExporter() = default;
};

// Implemented by the host.
struct IPluginSite : IUnknown {
  virtual HRESULT GetParentWindow(PluginWindow* window) = 0;
  virtual HRESULT SetStatusText(const OLECHAR* text) = 0;
  // E_ABORT when the user asked to stop: the plug-in ends at the next
  // record (every record stored so far stays whole) and returns E_ABORT.
  virtual HRESULT SetProgress(uint32_t position, uint32_t total) = 0;
  // result->size must be 24.
  virtual HRESULT ReportResult(const PluginResult* result) = 0;
  // Asked when the disc record to be written exists already; *answer
  // receives kOverwrite... A failure counts as kOverwriteAbort: the record
  // stays as it is and the import stops.
  virtual HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) = 0;

 protected:
  ~IPluginSite() = default;
};

// Optional interface of every plug-in of tuneport: after a failed Import or
// Export, what went wrong in words a person can act on (which file could not
// be written, which files are incomplete). S_FALSE and an empty text when
// the last operation left nothing to say.
struct IPluginFailureText : IUnknown {
  virtual HRESULT GetFailureText(BSTR* text) = 0;

 protected:
  ~IPluginFailureText() = default;
};

// Filter fields and modes of the CDDB importer.
inline constexpr uint32_t kCddbFilterArtist = 0;
inline constexpr uint32_t kCddbFilterTitle = 1;
inline constexpr uint32_t kCddbFilterEqual = 0;
inline constexpr uint32_t kCddbFilterContains = 1;

// Optional interface of the CDDB importer for hosts without windows
// (rekkatool, scripts, tests). A file list set with SetFiles is used by the
// next Import instead of the file dialog, together with the category and the
// track-times choice set here, and is then forgotten. The filter is a
// setting of the object, as the filter dialog's is.
struct ICddbImportOptions : IUnknown {
  // Full paths, imported in this order. count 0 forgets a list.
  virtual HRESULT SetFiles(uint32_t count, const OLECHAR* const* paths) = 0;
  // One of the CDDB categories, or any text; null or empty: none.
  virtual HRESULT SetCategory(const OLECHAR* category) = 0;
  // Initially on.
  virtual HRESULT SetExtractTimes(int32_t extract) = 0;
  // field kCddbFilterArtist or kCddbFilterTitle, mode kCddbFilterEqual or
  // kCddbFilterContains; null or empty text: no filter on that field.
  virtual HRESULT SetFilter(uint32_t field, uint32_t mode, const OLECHAR* text) = 0;

 protected:
  ~ICddbImportOptions() = default;
};

// Plug-in classes of tuneport.
inline constexpr CLSID CLSID_Version20Plugin =
    vantrel::com::GuidLiteral("{F6494354-521D-11D3-8BDD-0080ADB8683C}");
inline constexpr CLSID CLSID_CddbPlugin =
    vantrel::com::GuidLiteral("{76D478D1-5213-11D3-8BDD-0080ADB8683C}");
inline constexpr CLSID CLSID_CdplayerPlugin =
    vantrel::com::GuidLiteral("{B5952DD0-521F-11D3-8BDD-0080ADB8683C}");
inline constexpr CLSID CLSID_TextPlugin =
    vantrel::com::GuidLiteral("{F6494352-521D-11D3-8BDD-0080ADB8683C}");
// Exporters of tuneport: CDDB disc files (one file per disc, in a folder per
// category) and one CSV file of every disc and track. Export's path names
// the folder or the file; without it the plug-in asks.
inline constexpr CLSID CLSID_XmcdExportPlugin =
    vantrel::com::GuidLiteral("{3A7F2C90-6B14-4E8D-A5C2-71D09E4B2F18}");
inline constexpr CLSID CLSID_CsvExportPlugin =
    vantrel::com::GuidLiteral("{8C41D5E3-2F7A-4B96-9E0D-C3A6B1F75D24}");
inline constexpr char kProgIdXmcdExportPlugin[] = "Rekka.XmcdExportPlugin";
inline constexpr char kProgIdCsvExportPlugin[] = "Rekka.CsvExportPlugin";
inline constexpr char kProgIdVersion20Plugin[] = "Rekka.Version20Plugin";
inline constexpr char kProgIdCddbPlugin[] = "Rekka.CDDBPlugin";
inline constexpr char kProgIdCdplayerPlugin[] = "Rekka.CDPlayerPlugin";
inline constexpr char kProgIdTextPlugin[] = "Rekka.RawTextPlugin";

// Flags of the version 2.0 importer.
inline constexpr uint32_t kVersion20ImportSettings = 1;  // also the settings sections
inline constexpr uint32_t kVersion20PathGiven = 2;       // the file is Import's path
inline constexpr uint32_t kVersion20DefaultFile = 4;     // the default file, no dialog

// Where hosts look for plug-ins: one subkey per class id under
// HKEY_LOCAL_MACHINE, its default value a description.
inline constexpr char kPluginsKey[] = "SOFTWARE\\Vantrel\\Rekka\\Plugins";
