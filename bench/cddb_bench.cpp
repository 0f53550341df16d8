// Lookups against the local CDDB test server: the time of a whole lookup
// (connect, hello, query, read, quit) over each protocol, and how long a
// lookup stuck on a server that does not answer takes to end once its abort
// flag is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/testserver/test_processes.h"

namespace {

using vantrel::cddb::LookupContext;
using vantrel::cddb::MemorySettings;
using vantrel::cddb::testing::TestServer;

struct Lookup {
  Lookup(const TestServer& server, int protocol) {
    settings.SetString("Mail", "EmailAddress", "bench@example.org");
    settings.SetInt("Internet", "Protocol", protocol);
    settings.SetString("Internet", "CDDBSite", "127.0.0.1");
    settings.SetInt("Internet", "CDDBPort", server.nativePort());
    settings.SetString("Internet", "HTTPSite", server.httpSite());
    context.settings = &settings;
    context.abort = &abort;
    context.disc.discId = 0x1502FB03;
    context.disc.trackCount = 3;
    context.disc.frameOffsets = {150, 20262, 40625, 57378};
    context.disc.discSeconds = 765;
  }
  MemorySettings settings;
  std::atomic<bool> abort{false};
  LookupContext context;
};

void BM_FullLookup(benchmark::State& state) {
  TestServer server;
  if (!server.ok()) return state.SkipWithError("test server did not start");
  for (auto _ : state) {
    Lookup lookup(server, static_cast<int>(state.range(0)));
    if (vantrel::cddb::FetchDiscInfo(&lookup.context) != S_OK) {
      return state.SkipWithError("lookup failed");
    }
  }
  state.SetLabel(state.range(0) == 0 ? "native" : "http");
}
BENCHMARK(BM_FullLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From setting the abort flag to the worker's return, with the worker
// waiting on a server that accepted and stays silent (native) or answers
// nothing within the time limit (HTTP).
void BM_CancelStuckLookup(benchmark::State& state) {
  int protocol = static_cast<int>(state.range(0));
  TestServer server(protocol == 0 ? "silent" : "slow", 60.0);
  if (!server.ok()) return state.SkipWithError("test server did not start");
  for (auto _ : state) {
    Lookup lookup(server, protocol);
    HRESULT result = S_OK;
    std::thread worker([&] { result = vantrel::cddb::FetchDiscInfo(&lookup.context); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto set = std::chrono::steady_clock::now();
    lookup.abort = true;
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - set).count());
    if (result != E_ABORT) return state.SkipWithError("lookup did not end with E_ABORT");
  }
  state.SetLabel(protocol == 0 ? "native, silent server" : "http, slow gateway");
}
BENCHMARK(BM_CancelStuckLookup)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
