#include "tools/rekkatool/import_commands.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "include/catalogue_repair.h"
#include "include/plugin.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "tools/rekkatool/catalogue_access.h"
#include "tools/rekkatool/readable_catalogue.h"
#include "tools/rekkatool/terminal_site.h"

namespace rekkatool {

using vantrel::com::Ref;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct ImportOptions {
  std::string command;
  std::string catalogue;
  std::vector<std::string> files;
  std::string category;
  bool category_given = false;
  bool times = true;
  std::string artist_filter;
  uint32_t artist_mode = kCddbFilterEqual;
  std::string title_filter;
  uint32_t title_mode = kCddbFilterEqual;
  bool settings = false;
  bool json = false;
  ExistingPolicy existing = ExistingPolicy::kAsk;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "rekkatool: %s\n%s", message.c_str(), ImportUsage());
  return kUsage;
}

bool Parse(const std::vector<std::string>& args, ImportOptions* o, std::string* error) {
  o->command = args[0];
  const bool xmcd = o->command == "import-xmcd";
  uint32_t* last_mode = nullptr;  // the filter a following --contains belongs to
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *into = args[++i];
      return true;
    };
    if (a == "--json") {
      o->json = true;
    } else if (a == "--existing") {
      std::string policy;
      if (!value(&policy)) return false;
      if (policy == "ask") {
        o->existing = ExistingPolicy::kAsk;
      } else if (policy == "update") {
        o->existing = ExistingPolicy::kUpdate;
      } else if (policy == "skip") {
        o->existing = ExistingPolicy::kSkip;
      } else {
        *error = "--existing takes ask, update or skip";
        return false;
      }
    } else if (xmcd && a == "--category") {
      if (!value(&o->category)) return false;
      o->category_given = true;
    } else if (xmcd && a == "--no-times") {
      o->times = false;
    } else if (xmcd && a == "--artist-filter") {
      if (!value(&o->artist_filter)) return false;
      last_mode = &o->artist_mode;
    } else if (xmcd && a == "--title-filter") {
      if (!value(&o->title_filter)) return false;
      last_mode = &o->title_mode;
    } else if (xmcd && a == "--contains") {
      if (!last_mode) {
        *error = "--contains follows --artist-filter or --title-filter";
        return false;
      }
      *last_mode = kCddbFilterContains;
    } else if (!xmcd && a == "--settings") {
      o->settings = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      *error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) {
    *error = "no catalogue given";
    return false;
  }
  o->catalogue = positional[0];
  o->files.assign(positional.begin() + 1, positional.end());
  if (xmcd && o->files.empty()) {
    *error = "no disc files given";
    return false;
  }
  if (xmcd && !o->category_given) {
    *error = "choose a category with --category";
    return false;
  }
  if (!xmcd && o->files.size() > 1) {
    *error = "import-v20 takes one file";
    return false;
  }
  return true;
}

// lib/libtuneport.so beside bin/rekkatool, for a tool run before the
// plug-ins are registered.
HRESULT CreateFromLibraryBesideTool(REFCLSID clsid, REFIID iid, void** plugin) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return REGDB_E_CLASSNOTREG;
  self[n] = '\0';
  std::filesystem::path lib =
      std::filesystem::path(self).parent_path().parent_path() / "lib" / "libtuneport.so";
  void* library = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the process
  if (!library) return REGDB_E_CLASSNOTREG;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  Ref<IClassFactory> factory;
  HRESULT hr = get(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, plugin);
}

HRESULT CreatePlugin(REFCLSID clsid, REFIID iid, void** plugin) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, plugin);
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND) {
    hr = CreateFromLibraryBesideTool(clsid, iid, plugin);
  }
  return hr;
}

HRESULT CreateImporter(REFCLSID clsid, Ref<IImporter>* importer) {
  return CreatePlugin(clsid, IID_IImporter, importer->PutVoid());
}

// The plug-in's own words about a failure, when it has any.
std::string FailureText(IUnknown* plugin) {
  Ref<IPluginFailureText> failure;
  if (FAILED(plugin->QueryInterface(IID_IPluginFailureText, failure.PutVoid()))) return {};
  BSTR text = nullptr;
  std::string out;
  if (failure->GetFailureText(&text) == S_OK && text) out = vantrel::text::Utf16ToUtf8(text);
  SysFreeString(text);
  return out;
}

void PrintResult(const std::optional<PluginResult>& result, bool json);

// export-xmcd CATALOGUE FOLDER, export-csv CATALOGUE FILE: the exporters
// with the target given, so that no dialog is needed.
int RunExport(const std::vector<std::string>& args) {
  const bool xmcd = args[0] == "export-xmcd";
  bool json = false;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("unknown option " + args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) {
    return UsageError(xmcd ? "export-xmcd takes a catalogue and a folder"
                           : "export-csv takes a catalogue and a file");
  }
  // An exporter passes over a disc it cannot read without saying so: the
  // whole file is checked first, and a damaged one exported from what can
  // be read.
  ReadableCatalogue catalogue;
  HRESULT hr = catalogue.Open(positional[0], kCatalogueCheckRecords);
  if (FAILED(hr)) {
    std::fprintf(stderr, "rekkatool: cannot open %s: %s\n", positional[0].c_str(),
                 DescribeResult(hr).c_str());
    return kFailed;
  }
  Ref<IExporter> exporter;
  hr = CreatePlugin(xmcd ? CLSID_XmcdExportPlugin : CLSID_CsvExportPlugin, IID_IExporter,
                    exporter.PutVoid());
  if (FAILED(hr)) {
    std::fprintf(stderr, "rekkatool: cannot load the export module: %s\n",
                 DescribeResult(hr).c_str());
    return kFailed;
  }
  TerminalSite* made = nullptr;
  TerminalSite::NewObject(&made, ExistingPolicy::kUpdate, stdin, stderr);
  Ref<TerminalSite> site = Ref<TerminalSite>::Adopt(made);
  const std::u16string target =
      vantrel::text::Utf8ToUtf16(std::filesystem::absolute(positional[1]).string());
  hr = exporter->Export(catalogue.db(), site.Get(), 0, target.c_str());
  if (FAILED(hr)) {
    std::string why = FailureText(exporter.Get());
    std::fprintf(stderr, "rekkatool: export failed: %s\n%s%s", DescribeResult(hr).c_str(),
                 why.c_str(), why.empty() ? "" : "\n");
    return kFailed;
  }
  PrintResult(site->result(), json);
  ReportDamage(positional[0], catalogue.damage());
  return catalogue.damage().empty() ? kOk : kFailed;
}

HRESULT SetCddbOptions(IImporter* importer, const ImportOptions& o) {
  Ref<ICddbImportOptions> options;
  HRESULT hr = importer->QueryInterface(IID_ICddbImportOptions, options.PutVoid());
  if (FAILED(hr)) return hr;
  std::vector<std::u16string> wide;
  for (const std::string& f : o.files) {
    wide.push_back(vantrel::text::Utf8ToUtf16(std::filesystem::absolute(f).string()));
  }
  std::vector<const OLECHAR*> paths;
  for (const std::u16string& w : wide) paths.push_back(w.c_str());
  hr = options->SetFiles(static_cast<uint32_t>(paths.size()), paths.data());
  if (SUCCEEDED(hr)) hr = options->SetCategory(vantrel::text::Utf8ToUtf16(o.category).c_str());
  if (SUCCEEDED(hr)) hr = options->SetExtractTimes(o.times ? 1 : 0);
  if (SUCCEEDED(hr)) {
    hr = options->SetFilter(kCddbFilterArtist, o.artist_mode,
                            vantrel::text::Utf8ToUtf16(o.artist_filter).c_str());
  }
  if (SUCCEEDED(hr)) {
    hr = options->SetFilter(kCddbFilterTitle, o.title_mode,
                            vantrel::text::Utf8ToUtf16(o.title_filter).c_str());
  }
  return hr;
}

void PrintResult(const std::optional<PluginResult>& result, bool json) {
  PluginResult r = result.value_or(PluginResult{sizeof(PluginResult), kResultValidMask, 0, 0, 0, 0});
  if (json) {
    std::printf("{\"processed\": %u, \"created\": %u, \"updated\": %u, \"skipped\": %u}\n",
                r.processed, r.created, r.updated, r.skipped);
  } else {
    std::printf("processed   %u\ncreated     %u\nupdated     %u\nskipped     %u\n", r.processed,
                r.created, r.updated, r.skipped);
  }
}

int Run(const ImportOptions& o) {
  const bool xmcd = o.command == "import-xmcd";
  Ref<ICatalogue> db;
  HRESULT hr = CreateDatabase(&db);
  if (SUCCEEDED(hr)) hr = db->Open(vantrel::text::Utf8ToUtf16(o.catalogue).c_str(), 0);
  if (FAILED(hr)) {
    std::fprintf(stderr, "rekkatool: cannot open %s: %s\n", o.catalogue.c_str(),
                 DescribeResult(hr).c_str());
    return kFailed;
  }
  Ref<IImporter> importer;
  hr = CreateImporter(xmcd ? CLSID_CddbPlugin : CLSID_Version20Plugin, &importer);
  if (SUCCEEDED(hr) && xmcd) hr = SetCddbOptions(importer.Get(), o);
  if (FAILED(hr)) {
    db->Close();
    std::fprintf(stderr, "rekkatool: cannot load the import module: %s\n",
                 DescribeResult(hr).c_str());
    return kFailed;
  }

  TerminalSite* made = nullptr;
  TerminalSite::NewObject(&made, o.existing, stdin, stderr);
  Ref<TerminalSite> site = Ref<TerminalSite>::Adopt(made);
  uint32_t flags = 0;
  std::u16string path;
  if (!xmcd) {
    flags = (o.settings ? kVersion20ImportSettings : 0) |
            (o.files.empty() ? kVersion20DefaultFile : kVersion20PathGiven);
    if (!o.files.empty()) path = vantrel::text::Utf8ToUtf16(o.files[0]);
  }
  hr = importer->Import(db.Get(), site.Get(), flags, path.empty() ? nullptr : path.c_str());
  importer.Reset();
  db->Close();
  if (FAILED(hr)) {
    std::fprintf(stderr, "rekkatool: import failed: %s\n", DescribeResult(hr).c_str());
    return kFailed;
  }
  if (hr == S_FALSE) std::fprintf(stderr, "rekkatool: nothing to import\n");
  PrintResult(site->result(), o.json);
  return kOk;
}

}  // namespace

bool IsImportCommand(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "import-xmcd" || args[0] == "import-v20" ||
                           args[0] == "export-xmcd" || args[0] == "export-csv");
}

int RunImportCommand(const std::vector<std::string>& args) {
  if (args[0] == "export-xmcd" || args[0] == "export-csv") return RunExport(args);
  ImportOptions options;
  std::string error;
  if (!Parse(args, &options, &error)) return UsageError(error);
  return Run(options);
}

const char* ImportUsage() {
  return "usage:\n"
         "  rekkatool import-xmcd CATALOGUE --category NAME [--no-times]\n"
         "            [--artist-filter TEXT [--contains]] [--title-filter TEXT [--contains]]\n"
         "            [--existing ask|update|skip] [--json] FILE...\n"
         "      CDDB disc files into the catalogue\n"
         "  rekkatool import-v20 CATALOGUE [FILE] [--settings] [--existing ask|update|skip] [--json]\n"
         "      a version 2.0 tunebay.ini (default: the one in the configuration folder);\n"
         "      --settings also imports its settings into the global record\n"
         "Existing records: ask on the terminal (the default), update, or skip.\n"
         "  rekkatool export-xmcd CATALOGUE FOLDER [--json]\n"
         "      every disc as a CDDB disc file, FOLDER/CATEGORY/DISCID\n"
         "  rekkatool export-csv CATALOGUE FILE [--json]\n"
         "      every disc and track into one CSV file (UTF-8)\n";
}

}  // namespace rekkatool
