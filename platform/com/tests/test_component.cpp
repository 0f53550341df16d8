// A component library for the tests: one class with two interfaces. Built
// twice (TEST_WIDGET_A / TEST_WIDGET_B) to show that two libraries keep
// separate object and lock counts.
#include <cstdlib>
#include <string>

#include "platform/com/component.h"
#include "platform/com/tests/test_interfaces.h"

namespace {

#if defined(TEST_WIDGET_A)
constexpr const CLSID& kClsid = CLSID_TestWidgetA;
constexpr const char kProgId[] = "VantrelTest.WidgetA";
#else
constexpr const CLSID& kClsid = CLSID_TestWidgetB;
constexpr const char kProgId[] = "VantrelTest.WidgetB";
#endif

using vantrel::com::Implements;

class Widget final : public vantrel::com::Object<Widget, Implements<ITestGreeter, IID_ITestGreeter>,
                                                 Implements<ITestCounter, IID_ITestCounter>> {
 public:
  HRESULT Greet(const OLECHAR* name, BSTR* greeting) override {
    if (!greeting) return E_POINTER;
    std::u16string text = u"Hello, ";
    if (name) text += name;
    *greeting = vantrel::com::BstrFromUtf16(text);
    return *greeting ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Add(int32_t amount) override {
    total_ += amount;
    return S_OK;
  }
  HRESULT Total(int32_t* total) override {
    if (!total) return E_POINTER;
    *total = total_;
    return S_OK;
  }

 private:
  int32_t total_ = 0;
};

}  // namespace

VANTREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return vantrel::com::GetClassObject<vantrel::com::Class<kClsid, Widget>>(clsid, iid, object);
}

VANTREL_COM_EXPORT HRESULT DllCanUnloadNow() { return vantrel::com::this_module::CanUnloadNow(); }

VANTREL_COM_EXPORT HRESULT DllRegisterServer() {
  // Lets the tool test see a failing registration.
  if (std::getenv("VANTREL_TEST_REGISTER_FAIL")) return E_ACCESSDENIED;
  return vantrel::com::RegisterInprocServer(kClsid, kProgId, "Vantrel test widget",
                                            vantrel::com::this_module::Path());
}
