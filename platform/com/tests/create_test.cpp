// Creating objects of real component libraries through the registry, their
// reference and unload counts, and the regsvr tool.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/component.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/com/tests/test_interfaces.h"
#include "platform/registry/registry.h"

namespace {

using vantrel::com::Ref;
using vantrel::registry::Hive;

// A component library opened directly, as a test's window on its entry
// points. Holding it keeps the library loaded, so unload tests close it
// first.
struct Library {
  // RTLD_LOCAL keeps the library's symbols out of the global scope. Both widget libraries export
  // the same entry point names, so each has to be looked up through its own handle.
  explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() { Close(); }
  // Clearing the handle makes a second call harmless, so the destructor can follow an explicit
  // Close without closing twice.
  void Close() {
    if (handle) dlclose(handle);
    handle = nullptr;
  }
  template <class F>
  F Entry(const char* name) const {
    // dlsym gives null for a name the library does not export. Register and CanUnloadNow call the
    // result directly, so they need a library that loaded and has those entry points.
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  HRESULT Register() const { return Entry<DllRegisterServerFunction>("DllRegisterServer")(); }
  HRESULT CanUnloadNow() const { return Entry<DllCanUnloadNowFunction>("DllCanUnloadNow")(); }
  void* handle;
};

// RTLD_NOLOAD yields a handle only if the library is already in the process. That handle counts as
// a reference of its own, so it is closed again; otherwise the probe would keep the library loaded
// and spoil later checks.
bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class CreateTest : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so both registrations go to the temporary
  // registry folder. Each Library here is a temporary that closes within its statement and does
  // not hold the library for the test body.
  void SetUp() override {
    ASSERT_EQ(Library(TEST_WIDGET_A_PATH).Register(), S_OK);
    ASSERT_EQ(Library(TEST_WIDGET_B_PATH).Register(), S_OK);
  }
  // Runs after the test body's local references are gone but before config_ is destroyed, so idle
  // libraries are dropped while the temporary registry still exists.
  void TearDown() override { CoFreeUnusedLibraries(); }

  vantrel::testing::TempConfigDir config_;
};

TEST_F(CreateTest, RegistrationWritesTheClassAndProgIdKeys) {
  std::string path;
  ASSERT_EQ(vantrel::registry::GetString(
                Hive::ClassesRoot,
                "CLSID\\{6A1F3C30-0B7E-4C1D-9A55-3E2B7D4C8F01}\\InprocServer32", "", &path),
            S_OK);
  // The expected path comes from the address of one of the library's own functions, so the test
  // checks that the registered path names the library that really holds the code.
  EXPECT_EQ(path, vantrel::com::LibraryPathOf(Library(TEST_WIDGET_A_PATH).Entry<void*>("DllCanUnloadNow")));
  std::string id;
  ASSERT_EQ(vantrel::registry::GetString(Hive::ClassesRoot, "VantrelTest.WidgetA\\CLSID", "", &id),
            S_OK);
  EXPECT_EQ(id, "{6A1F3C30-0B7E-4C1D-9A55-3E2B7D4C8F01}");
}

TEST_F(CreateTest, CreatesByClassIdAndByProgId) {
  Ref<ITestGreeter> greeter;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             greeter.PutVoid()),
            S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(greeter->Greet(u"disc", &text), S_OK);
  EXPECT_EQ(vantrel::com::BstrView(text), u"Hello, disc");
  // The string Greet hands out belongs to the caller.
  SysFreeString(text);

  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"vantreltest.widgetb", &clsid), S_OK) << "ProgIDs ignore case";
  EXPECT_EQ(clsid, CLSID_TestWidgetB);
  Ref<ITestCounter> counter;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITestCounter, counter.PutVoid()),
            S_OK);
  EXPECT_TRUE(counter);
  EXPECT_EQ(CLSIDFromProgID(u"VantrelTest.Nothing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"", &clsid), E_INVALIDARG);
}

TEST_F(CreateTest, QueryInterfaceAnswersItsTableAndOneIdentity) {
  Ref<ITestGreeter> greeter;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             greeter.PutVoid()),
            S_OK);
  Ref<ITestCounter> counter;
  ASSERT_EQ(greeter.As(IID_ITestCounter, &counter), S_OK);
  // The total is changed through one reference and read through another obtained by a separate
  // query. A query that made a new object would read 0 instead of 5.
  ASSERT_EQ(counter->Add(5), S_OK);
  Ref<ITestCounter> again;
  ASSERT_EQ(greeter.As(IID_ITestCounter, &again), S_OK);
  int32_t total = 0;
  ASSERT_EQ(again->Total(&total), S_OK);
  EXPECT_EQ(total, 5) << "both interfaces belong to one object";

  // The greeter and counter interfaces are separate bases of the widget, so their own pointers
  // cannot show that they belong together. Asking each for IUnknown must give one address, which
  // is how callers compare objects.
  Ref<IUnknown> from_greeter, from_counter;
  ASSERT_EQ(greeter.As(IID_IUnknown, &from_greeter), S_OK);
  ASSERT_EQ(counter.As(IID_IUnknown, &from_counter), S_OK);
  EXPECT_EQ(from_greeter.Get(), from_counter.Get()) << "IUnknown is the object's identity";

  void* missing = reinterpret_cast<void*>(1);
  EXPECT_EQ(greeter->QueryInterface(IID_ITestMissing, &missing), E_NOINTERFACE);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(greeter->QueryInterface(IID_ITestCounter, nullptr), E_POINTER);
}

TEST_F(CreateTest, ReferenceCountsAndTheLibraryCounts) {
  // These handles keep both libraries loaded for the whole test, so their entry points stay
  // callable and the counts being read are not reset by an unload.
  Library a(TEST_WIDGET_A_PATH);
  Library b(TEST_WIDGET_B_PATH);
  EXPECT_EQ(a.CanUnloadNow(), S_OK);

  // A raw pointer instead of a Ref, because the test checks the values returned by AddRef and
  // Release: creation gives 1, then 2, 1 and finally 0. Each reference must therefore be released
  // by hand.
  ITestGreeter* greeter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             reinterpret_cast<void**>(&greeter)),
            S_OK);
  EXPECT_EQ(greeter->AddRef(), 2u);
  EXPECT_EQ(greeter->Release(), 1u);
  EXPECT_EQ(a.CanUnloadNow(), S_FALSE) << "an object lives";
  EXPECT_EQ(b.CanUnloadNow(), S_OK) << "the other library keeps its own counts";
  EXPECT_EQ(greeter->Release(), 0u);
  EXPECT_EQ(a.CanUnloadNow(), S_OK);

  // A server lock held through the class factory, after the factory is gone.
  Ref<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidgetA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.PutVoid()),
            S_OK);
  EXPECT_EQ(a.CanUnloadNow(), S_FALSE) << "a held class factory keeps the library";
  ASSERT_EQ(factory->LockServer(1), S_OK);
  factory.Reset();
  EXPECT_EQ(a.CanUnloadNow(), S_FALSE) << "a server lock keeps the library";
  EXPECT_EQ(b.CanUnloadNow(), S_OK);
  // The lock is undone through a newly fetched factory, since the one that took it is gone. This
  // shows that locks are counted for the library and not for a single factory. Without this
  // balancing call the library would report S_FALSE from here on.
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidgetA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.PutVoid()),
            S_OK);
  ASSERT_EQ(factory->LockServer(0), S_OK);
  factory.Reset();
  EXPECT_EQ(a.CanUnloadNow(), S_OK);
}

TEST_F(CreateTest, FactoryRefusesAggregationAndUnknownInterfaces) {
  Ref<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidgetA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.PutVoid()),
            S_OK);
  void* object = reinterpret_cast<void*>(1);
  // The factory merely serves as a convenient non-null outer object; its being non-null is what
  // asks for aggregation.
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // Here the class is right and only the interface is unknown. The unload check below confirms
  // that nothing created on the way to the refusal is still counted.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestMissing, &object), E_NOINTERFACE);
  factory.Reset();
  Library a(TEST_WIDGET_A_PATH);
  EXPECT_EQ(a.CanUnloadNow(), S_OK) << "a refused object does not linger";

  // The library answers only its own class.
  auto get = a.Entry<DllGetClassObjectFunction>("DllGetClassObject");
  EXPECT_EQ(get(CLSID_TestWidgetB, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
}

// No Library is opened in this test, because its handle would keep the file loaded and IsLoaded
// would stay true whatever CoFreeUnusedLibraries did.
TEST_F(CreateTest, FreeUnusedLibrariesUnloadsOnlyIdleLibraries) {
  Ref<ITestGreeter> a_object;
  Ref<ITestGreeter> b_object;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             a_object.PutVoid()),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetB, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             b_object.PutVoid()),
            S_OK);
  // From here B has no objects while A still has one, so a single call to CoFreeUnusedLibraries
  // has to treat the two differently.
  b_object.Reset();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TEST_WIDGET_A_PATH)) << "an object of A lives";
  EXPECT_FALSE(IsLoaded(TEST_WIDGET_B_PATH));

  a_object.Reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(TEST_WIDGET_A_PATH));

  // And it loads again on demand.
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             a_object.PutVoid()),
            S_OK);
}

TEST_F(CreateTest, ReportsUnregisteredMissingAndBrokenLibraries) {
  // A well-formed id that SetUp does not register. The steps below take it through three failures
  // in turn: no registration, a path with no file, and a library without the entry points.
  const CLSID unknown = vantrel::com::GuidLiteral("{11111111-2222-3333-4444-555555555555}");
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  // GuidToString includes the braces, so the key reads
  // CLSID\{11111111-2222-3333-4444-555555555555}\InprocServer32.
  const std::string key = "CLSID\\" + vantrel::com::GuidToString(unknown) + "\\InprocServer32";
  ASSERT_EQ(vantrel::registry::SetString(Hive::ClassesRoot, key, "", "/nonexistent/libgone.so"),
            S_OK);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_DLLNOTFOUND);

  // Overwrites the same value, so the next creation must act on the new path and not repeat the
  // earlier failure.
  ASSERT_EQ(vantrel::registry::SetString(Hive::ClassesRoot, key, "", NO_ENTRY_LIBRARY_PATH), S_OK);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_ERRORINDLL);
  EXPECT_EQ(CoCreateInstance(CLSID_TestWidgetA, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             nullptr),
            E_POINTER);
}

// Four threads create 50 objects each while libraries are being unloaded around them. A library
// dropped between being found and being used would show up as a failure or a crash.
TEST_F(CreateTest, CreatesFromManyThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 50; ++i) {
        Ref<ITestCounter> counter;
        // The classes alternate by turn and by thread: at i = 0, threads 0 and 2 ask for B while 1
        // and 3 ask for A, and at i = 1 they swap. Both libraries therefore keep going between
        // busy and idle.
        const CLSID& clsid = (t + i) % 2 ? CLSID_TestWidgetA : CLSID_TestWidgetB;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                    counter.PutVoid()))) {
          // Failures are counted in an atomic and checked once after the threads end, so the
          // workers make no test assertions themselves.
          ++failures;
        }
        // Happens at i = 0, 10, 20, 30 and 40, so five times in each thread. The thread's own
        // counter is still held at this point, so the library behind it has to survive the call.
        if (i % 10 == 0) CoFreeUnusedLibraries();
      }
    });
  }
  // The threads refer to the local failures counter, so they must all have ended before it is read
  // and goes out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// Unlike CreateTest this registers nothing beforehand, so a class found afterwards must have been
// registered by the tool. The child process inherits the environment, including
// VANTREL_CONFIG_DIR, and so writes to the same temporary registry.
class RegsvrTool : public ::testing::Test {
 protected:
  vantrel::testing::TempConfigDir config_;
};

TEST_F(RegsvrTool, RegistersALibrary) {
  auto run = vantrel::testing::RunProcess({REGSVR_PATH, TEST_WIDGET_A_PATH});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"VantrelTest.WidgetA", &clsid), S_OK);
  Ref<ITestGreeter> greeter;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             greeter.PutVoid()),
            S_OK);
}

// Each case stops the tool at a different stage: loading the library, finding its registration
// entry point, or reading its arguments. The last part adds a registration that runs and fails.
TEST_F(RegsvrTool, FailsClearlyOnEveryKindOfBadLibrary) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{REGSVR_PATH, "/nonexistent/libgone.so"}, "cannot load"},
      {{REGSVR_PATH, NO_ENTRY_LIBRARY_PATH}, "DllRegisterServer"},
      {{REGSVR_PATH}, "usage"},
  };
  for (const Case& c : cases) {
    auto run = vantrel::testing::RunProcess(c.args);
    EXPECT_NE(run.exit_code, 0) << run.output;
    // The exit code alone is not enough: RunProcess also reports a non-zero value, -1, when the
    // tool could not be started. The message proves that the tool ran and found the expected
    // problem.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // The variable reaches the library through the tool's inherited environment and makes
  // DllRegisterServer return E_ACCESSDENIED, whose digits are looked for in the output below.
  setenv("VANTREL_TEST_REGISTER_FAIL", "1", 1);
  auto run = vantrel::testing::RunProcess({REGSVR_PATH, TEST_WIDGET_A_PATH});
  // Cleared before the checks, since tests that run later in this process call DllRegisterServer
  // directly and would fail as well.
  unsetenv("VANTREL_TEST_REGISTER_FAIL");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("0x80070005"), std::string::npos) << run.output;
}

}  // namespace
