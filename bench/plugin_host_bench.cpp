// Import and export of 10,000 discs through the browser's host (progress
// window, site, summary) against `rekkatool import-xmcd` / `export-xmcd` of
// the same file and against the plug-in run without any site.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "include/catalogue.h"
#include "include/plugin.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/scratch_dir.h"
#include "platform/text/utf.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/plugins/plugin_host.h"
#include "tuneport/cddb_plugin.h"
#include "tuneport/export/export_plugins.h"
#include "tuneport/testing/xmcd_samples.h"

namespace {

using vantrel::com::Ref;

// Sets the size of the one sample file, so the import benchmarks and, through FullCatalogue, the
// export benchmarks all work on the same discs.
constexpr int kDiscs = 10000;

// Members are initialised in the order they are declared, so dir exists before file asks it for a
// path, and both are ready when the constructor body writes the sample.
struct Scratch {
  Scratch() {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(file, std::ios::binary) << tuneport::testing::SampleFile(kDiscs, 0);
    // Has to come before RunProcess: a child process inherits the environment as it is at its
    // start, and the later rekkatool runs depend on the same value.
    setenv("VANTREL_CONFIG_DIR", dir.path().c_str(), 1);
    vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
  }
  vantrel::testing::ScratchDir dir{"host-bench"};
  std::string file = dir.File("discs.xmcd");
};

// Built on the first call and kept until the process exits. main makes that call, so no benchmark
// pays for the sample file or the registration.
Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

// Returns the path of an empty, closed catalogue. Removing the file first discards the discs of
// the previous iteration, and closing it leaves the path free for a document, another object or a
// child process to open.
std::string FreshCatalogue(const std::string& name) {
  std::string path = Files().dir.File(name);
  std::filesystem::remove(path);
  Ref<ICatalogue> db;
  CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue, db.PutVoid());
  db->Create(vantrel::text::Utf8ToUtf16(path).c_str());
  db->Close();
  return path;
}

// Creates the plug-in directly through NewInstance, not by class id, and sets its options through
// a second interface of the same object. The category equals the one given to rekkatool on its
// command line.
Ref<IImporter> CddbImporter() {
  Ref<IImporter> importer;
  tuneport::CPluginBase::NewInstance<tuneport::CCddbPlugin>(IID_IImporter, importer.PutVoid(),
                                                            nullptr);
  Ref<ICddbImportOptions> options;
  importer.As(IID_ICddbImportOptions, &options);
  std::u16string wide = vantrel::text::Utf8ToUtf16(Files().file);
  // The array holds a pointer into wide, so wide has to stay alive and unchanged until SetFiles
  // returns.
  const OLECHAR* paths[] = {wide.c_str()};
  options->SetFiles(1, paths);
  options->SetCategory(u"rock");
  return importer;
}

// Closes the summary the host shows at the end.
struct SummaryCloser {
  // Needs a QApplication. The timer fires inside the event loop that a modal dialog runs, so it
  // can close the dialog while RunChosen is still waiting; up to about a millisecond of that wait
  // is part of the measured time.
  SummaryCloser() {
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // Matches by object name, so another modal window, such as one showing progress, is left
        // alone.
        if (d->objectName() == "resultDlg") d->accept();
      }
    });
    timer.start();
  }
  QTimer timer;
};

// The catalogue, document and importer are new in each iteration, because an import changes the
// catalogue. The host is declared after the document and window it points to and so is destroyed
// before them; these destructors run with the timer on.
void BM_ImportThroughHost(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    rekkaapp::CBrowserDoc doc;
    doc.OpenDocument(FreshCatalogue("host.rkc"), false);
    QWidget window;
    rekkaapp::CPluginHost host(&doc, &window);
    SummaryCloser closer;
    Ref<IImporter> importer = CddbImporter();
    state.ResumeTiming();
    host.RunChosen({"CDDB", Ref<IUnknown>::Share(importer.Get())}, rekkaapp::PluginMode::kImport);
  }
}

void BM_ImportWithoutSite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Ref<ICatalogue> db;
    CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue, db.PutVoid());
    db->Open(vantrel::text::Utf8ToUtf16(FreshCatalogue("bare.rkc")).c_str(), 0);
    Ref<IImporter> importer = CddbImporter();
    state.ResumeTiming();
    // The null site leaves out progress and summary, so the difference from BM_ImportThroughHost
    // shows what the host adds. Close is timed as well.
    importer->Import(db.Get(), nullptr, 0, nullptr);
    db->Close();
  }
}

// The work is done in a child process, so its start-up is included and real time is the figure to
// compare; the CPU column covers this process.
void BM_ImportRekkatool(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = FreshCatalogue("tool.rkc");
    state.ResumeTiming();
    vantrel::testing::RunProcess(
        {REKKATOOL_PATH, "import-xmcd", path, "--category", "rock", "--existing", "update", Files().file});
  }
}

// A catalogue of the 10,000 discs, imported once.
const std::string& FullCatalogue() {
  static const std::string path = [] {
    std::string p = FreshCatalogue("full.rkc");
    vantrel::testing::RunProcess({REKKATOOL_PATH, "import-xmcd", p, "--category", "rock", Files().file});
    return p;
  }();
  return path;
}

// Document and host are set up once, since the exporter writes to a folder and the same catalogue
// can serve every iteration. The output folder is what has to be removed each time.
void BM_ExportThroughHost(benchmark::State& state) {
  rekkaapp::CBrowserDoc doc;
  doc.OpenDocument(FullCatalogue(), false);
  QWidget window;
  rekkaapp::CPluginHost host(&doc, &window);
  SummaryCloser closer;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Files().dir.File("host-out"));
    Ref<IExporter> exporter;
    tuneport::CPluginBase::NewInstance<tuneport::CXmcdExportPlugin>(IID_IExporter,
                                                                    exporter.PutVoid(), nullptr);
    // The host passes no path; this exporter is given its folder the way
    // rekkatool gives it, through a wrapper that fills the path in.
    struct WithFolder final
        : vantrel::com::Object<WithFolder, vantrel::com::Implements<IExporter, IID_IExporter>> {
      HRESULT GetName(BSTR* name) override { return inner->GetName(name); }
      HRESULT Export(ICatalogue* db, IPluginSite* site, uint32_t flags, const OLECHAR*) override {
        return inner->Export(db, site, flags, folder.c_str());
      }
      Ref<IExporter> inner;
      std::u16string folder;
    };
    WithFolder* wrapper = nullptr;
    WithFolder::NewObject(&wrapper);
    // Keeps the object alive to the end of the iteration; wrapper itself is a bare pointer that
    // owns nothing.
    auto held = Ref<WithFolder>::Adopt(wrapper);
    wrapper->inner = exporter;
    wrapper->folder = vantrel::text::Utf8ToUtf16(Files().dir.File("host-out"));
    state.ResumeTiming();
    host.RunChosen({"xmcd", Ref<IUnknown>::Share(static_cast<IExporter*>(wrapper))},
                   rekkaapp::PluginMode::kExport);
  }
}

void BM_ExportRekkatool(benchmark::State& state) {
  const std::string& catalogue = FullCatalogue();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(Files().dir.File("tool-out"));
    state.ResumeTiming();
    vantrel::testing::RunProcess({REKKATOOL_PATH, "export-xmcd", catalogue, Files().dir.File("tool-out")});
  }
}

}  // namespace

// A fixed count of three replaces the library's own search for an iteration count, which would
// repeat these long runs more often.
BENCHMARK(BM_ImportRekkatool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportThroughHost)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportWithoutSite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportRekkatool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportThroughHost)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  // The final 0 keeps a value that is already set, so the windows can be shown on a real display.
  // QApplication chooses its platform while it is constructed, so this must come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Files();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
