// The picture library: decoding a 1000 x 1000 cover JPEG through entry 1
// against Qt's own reading of the same file, and what loading the library
// adds to a process.
//
// The cover is made the way a scanned cover comes: a photo-like picture
// (gradients, fine noise, hard-edged lettering) saved as a baseline JPEG
// at quality 85 by Qt's writer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tuneres/tuneres.h"

namespace {

QString g_cover;

void MakeCover(const QString& path) {
  QImage cover(1000, 1000, QImage::Format_RGB32);
  QPainter painter(&cover);
  QLinearGradient sky(0, 0, 1000, 1000);
  sky.setColorAt(0, QColor(20, 40, 90));
  sky.setColorAt(0.6, QColor(200, 120, 60));
  sky.setColorAt(1, QColor(250, 220, 150));
  painter.fillRect(cover.rect(), sky);
  QRandomGenerator noise(42);
  for (int i = 0; i < 4000; ++i) {
    painter.setPen(QColor::fromRgb(noise.generate() | 0xFF000000u));
    painter.drawPoint(int(noise.bounded(1000)), int(noise.bounded(1000)));
  }
  QFont font("DejaVu Sans");
  font.setPixelSize(90);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 700, 1000, 200), Qt::AlignCenter, "Greatest Hits");
  painter.end();
  cover.save(path, "JPG", 85);
}

using DecodeFile = decltype(&TuneresDecodeJpegFile);

void BM_DecodeThroughEntry1(benchmark::State& state) {
  void* library = dlopen(TUNERES_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  auto decode = reinterpret_cast<DecodeFile>(dlsym(library, "TuneresDecodeJpegFile"));
  if (decode == nullptr) {
    state.SkipWithError("tuneres not loaded");
    return;
  }
  std::string path = QFile::encodeName(g_cover).toStdString();
  for (auto _ : state) {
    int32_t width = 0, height = 0;
    TuneresPicture* picture = decode(path.c_str(), &width, &height);
    benchmark::DoNotOptimize(picture);
    if (width != 1000) state.SkipWithError("decode failed");
    std::free(picture);
  }
  dlclose(library);
}
BENCHMARK(BM_DecodeThroughEntry1)->Unit(benchmark::kMillisecond);

void BM_DecodeWithQImage(benchmark::State& state) {
  for (auto _ : state) {
    QImage image(g_cover);
    benchmark::DoNotOptimize(image.constBits());
    if (image.width() != 1000) state.SkipWithError("decode failed");
  }
}
BENCHMARK(BM_DecodeWithQImage)->Unit(benchmark::kMillisecond);

// Rss and Pss of the process in kB (from smaps_rollup).
void Memory(long* rss, long* pss) {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  *rss = *pss = 0;
  while (std::getline(in, line)) {
    long value = 0;
    if (std::sscanf(line.c_str(), "Rss: %ld", &value) == 1) *rss = value;
    if (std::sscanf(line.c_str(), "Pss: %ld", &value) == 1) *pss = value;
  }
}

// Loads the library, decodes the logo once (touching its pictures and the
// codec), and reports what the process grew by while it is loaded.
void BM_LoadedLibraryMemory(benchmark::State& state) {
  long rss_added = 0, pss_added = 0;
  for (auto _ : state) {
    long rss0, pss0, rss1, pss1;
    Memory(&rss0, &pss0);
    void* library = dlopen(TUNERES_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    auto decode = reinterpret_cast<decltype(&TuneresDecodeJpegResource)>(dlsym(library, "TuneresDecodeJpegResource"));
    TuneresPicture* logo = decode != nullptr ? decode("JPEG", TUNERES_LOGO, nullptr, nullptr) : nullptr;
    std::free(logo);
    Memory(&rss1, &pss1);
    dlclose(library);
    rss_added = rss1 - rss0;
    pss_added = pss1 - pss0;
  }
  state.counters["rss_added_kB"] = double(rss_added);
  state.counters["pss_added_kB"] = double(pss_added);
}
BENCHMARK(BM_LoadedLibraryMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  g_cover = dir.filePath("cover.jpg");
  MakeCover(g_cover);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
