// GUIDs, BSTRs, variants and the task allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/task_memory.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace {

using vantrel::com::BstrView;
using vantrel::com::FormatInt32;
using vantrel::com::ParseInt32;

TEST(Guid, FormatsUpperCaseAndParsesEitherCase) {
  constexpr GUID kId = vantrel::com::GuidLiteral("{76d478d1-5213-11d3-8bdd-0080adb8683c}");
  EXPECT_EQ(kId.Data1, 0x76D478D1u);
  EXPECT_EQ(kId.Data2, 0x5213);
  EXPECT_EQ(kId.Data3, 0x11D3);
  // Data4 is checked at both ends because it spans the last two text groups: 8bdd starts it with
  // 0x8B, and the final 3c must land in Data4[7].
  EXPECT_EQ(kId.Data4[0], 0x8B);
  EXPECT_EQ(kId.Data4[7], 0x3C);
  EXPECT_EQ(vantrel::com::GuidToString(kId), "{76D478D1-5213-11D3-8BDD-0080ADB8683C}");
  // Mixed case as plug-in keys are written.
  GUID mixed{};
  ASSERT_TRUE(vantrel::com::ParseGuid("{76D478D1-5213-11d3-8BDD-0080ADB8683C}", &mixed));
  EXPECT_EQ(mixed, kId);
  EXPECT_EQ(vantrel::com::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(Guid, RejectsMalformedTexts) {
  // The last three entries keep the full 38 characters, so a length check alone would let them
  // through.
  const char* bad[] = {
      "",
      "76D478D1-5213-11D3-8BDD-0080ADB8683C",     // no braces
      "{76D478D1-5213-11D3-8BDD-0080ADB8683C",    // one brace
      "{76D478D1-5213-11D3-8BDD-0080ADB8683C}x",  // trailing
      "{76D478D1-5213-11D3-8BDD_0080ADB8683C}",   // wrong separator
      "{76D478D1-5213-11D3-8BDD-0080ADB8683G}",   // not hex
      "{76D478D15213-11D3-8BDD-0080ADB8683C0}",   // dash moved
  };
  for (const char* text : bad) {
    // The output starts as a known id, so a parser that writes some fields before it finds the
    // error is caught by the second check.
    GUID g = IID_IClassFactory;
    EXPECT_FALSE(vantrel::com::ParseGuid(text, &g)) << text;
    EXPECT_EQ(g, IID_IClassFactory) << "changed by " << text;
  }
}

TEST(Guid, WideFormsRoundTrip) {
  OLECHAR text[39];
  // The text form is 38 characters plus a terminator, so a buffer of 38 is one unit short and must
  // give 0, while 39 returns the count with the terminator included.
  EXPECT_EQ(StringFromGUID2(IID_IClassFactory, text, 38), 0);
  ASSERT_EQ(StringFromGUID2(IID_IClassFactory, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{00000001-0000-0000-C000-000000000046}");
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_EQ(back, IID_IClassFactory);
  // A complete id followed by a non-ASCII unit must fail as a whole; the extra unit may not be
  // dropped or narrowed into something acceptable.
  EXPECT_EQ(CLSIDFromString(u"{00000001-0000-0000-C000-000000000046}\u00e9", &back),
            CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(nullptr, &back), CO_E_CLASSSTRING);
  // The interface-id variant reports bad text as E_INVALIDARG, where the class-id variant above
  // uses CO_E_CLASSSTRING.
  EXPECT_EQ(IIDFromString(u"Rekka.Database", &back), E_INVALIDARG);
}

TEST(Bstr, NullAndEmptyAreBothEmptyButDistinct) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);

  // Unlike null, an empty text gets an allocation of its own, which holds just the terminator and
  // has to be freed.
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  SysFreeString(empty);
}

TEST(Bstr, KeepsEmbeddedZerosAndPrefixesTheByteLength) {
  // Five units with zeros between the letters: a length found by scanning for a terminator would
  // be 1, not 5.
  const OLECHAR units[] = {u'a', 0, u'b', 0, u'c'};
  BSTR b = SysAllocStringLen(units, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  uint32_t prefix;
  // The length lies in the four bytes before the pointer and counts bytes, so five 2-byte units
  // give 10. It is copied out with memcpy to avoid reading through a wrongly typed pointer.
  std::memcpy(&prefix, reinterpret_cast<const char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 10u);
  EXPECT_EQ(BstrView(b), std::u16string_view(units, 5));
  EXPECT_EQ(b[5], 0) << "always terminated";
  SysFreeString(b);

  // A null source with a length reserves room for the caller to fill. The three units have no
  // defined content, so just the length and the terminator are checked.
  BSTR uninitialised = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(uninitialised, nullptr);
  EXPECT_EQ(SysStringLen(uninitialised), 3u);
  EXPECT_EQ(uninitialised[3], 0);
  SysFreeString(uninitialised);
}

TEST(Bstr, Utf8ConversionsReplaceInvalidInput) {
  // The byte 0xFF cannot occur in UTF-8, so it becomes U+FFFD. Converting back gives that
  // character's three bytes EF BF BD, not the original byte.
  BSTR b = vantrel::com::BstrFromUtf8("Caf\xc3\xa9 \xff");
  EXPECT_EQ(BstrView(b), u"Caf\u00e9 \ufffd");
  EXPECT_EQ(vantrel::com::Utf8FromBstr(b), "Caf\xc3\xa9 \xef\xbf\xbd");
  SysFreeString(b);
  BSTR empty = vantrel::com::BstrFromUtf8("");
  EXPECT_NE(empty, nullptr);
  SysFreeString(empty);
  EXPECT_EQ(vantrel::com::Utf8FromBstr(nullptr), "");
}

TEST(Variant, CopyIsDeepAndClearFrees) {
  VARIANT src = vantrel::com::MakeTextVariant(u"Abbey Road");
  VARIANT dest = vantrel::com::MakeTextVariant(u"old text, freed by the copy");
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  ASSERT_EQ(dest.vt, VT_BSTR);
  // Different pointers prove that the text itself was duplicated; two variants sharing one BSTR
  // would free it twice.
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  EXPECT_EQ(BstrView(dest.bstrVal), u"Abbey Road");
  ASSERT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(src.vt, VT_EMPTY);
  EXPECT_EQ(BstrView(dest.bstrVal), u"Abbey Road") << "the copy survives its source";
  // Copying onto itself has to return before the destination is cleared, or the text would be
  // freed before it is read.
  EXPECT_EQ(VariantCopy(&dest, &dest), S_OK);
  EXPECT_EQ(BstrView(dest.bstrVal), u"Abbey Road");

  // A BSTR variant may carry a null pointer. The copy must keep both the type and the null, and
  // not take the null for a failed allocation.
  VARIANT null_text;
  VariantInit(&null_text);
  null_text.vt = VT_BSTR;
  null_text.bstrVal = nullptr;
  ASSERT_EQ(VariantCopy(&dest, &null_text), S_OK);
  EXPECT_EQ(dest.vt, VT_BSTR);
  EXPECT_EQ(dest.bstrVal, nullptr);

  VARIANT number = vantrel::com::MakeInt32Variant(-7);
  ASSERT_EQ(VariantCopy(&dest, &number), S_OK);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, -7);
}

TEST(Variant, RejectsUnknownTypes) {
  VARIANT odd;
  VariantInit(&odd);
  // 12 is none of the codes 0, 3 and 8 that the variant functions accept.
  odd.vt = 12;
  VARIANT dest = vantrel::com::MakeInt32Variant(5);
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE);
  // The source type is checked before the destination is cleared, so the 5 survives the refused
  // copy.
  EXPECT_EQ(dest.lVal, 5);
  EXPECT_EQ(VariantChangeType(&dest, &dest, 0, 12), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, TextToIntegerByTheUsualRules) {
  struct Case {
    std::u16string_view text;
    HRESULT result;
    int32_t value;
  } cases[] = {
      {u" 42 ", S_OK, 42},
      {u"\t-17\r\n", S_OK, -17},
      {u"+7", S_OK, 7},
      {u"0007", S_OK, 7},
      {u"-0", S_OK, 0},
      {u"2147483647", S_OK, 2147483647},
      {u"-2147483648", S_OK, -2147483647 - 1},
      {u"2147483648", DISP_E_OVERFLOW, 0},
      {u"-2147483649", DISP_E_OVERFLOW, 0},
      {u"99999999999999999999999", DISP_E_OVERFLOW, 0},
      {u"", DISP_E_TYPEMISMATCH, 0},
      {u"   ", DISP_E_TYPEMISMATCH, 0},
      {u"+", DISP_E_TYPEMISMATCH, 0},
      {u"12a", DISP_E_TYPEMISMATCH, 0},
      {u"1 2", DISP_E_TYPEMISMATCH, 0},
      {u"--1", DISP_E_TYPEMISMATCH, 0},
      {u"99999999999x", DISP_E_TYPEMISMATCH, 0},
      {u"\uff11", DISP_E_TYPEMISMATCH, 0},  // a full-width digit is no digit
  };
  for (const Case& c : cases) {
    // A start value that no case expects shows that a failed parse leaves the output alone.
    int32_t value = 12345;
    HRESULT hr = ParseInt32(c.text, &value);
    std::string shown(c.text.begin(), c.text.end());
    EXPECT_EQ(hr, c.result) << '"' << shown << '"';
    EXPECT_EQ(value, c.result == S_OK ? c.value : 12345) << '"' << shown << '"';
  }
}

TEST(Variant, IntegerToDecimalText) {
  EXPECT_EQ(FormatInt32(0), u"0");
  EXPECT_EQ(FormatInt32(1999), u"1999");
  EXPECT_EQ(FormatInt32(-42), u"-42");
  // The smallest value has no positive counterpart in 32 bits, so a formatter that negates it in
  // that width would go wrong here.
  EXPECT_EQ(FormatInt32(-2147483647 - 1), u"-2147483648");
}

TEST(Variant, ChangeTypeConvertsBothWays) {
  VARIANT v = vantrel::com::MakeTextVariant(u" 1999 ");
  // Source and destination are the same variant: the text must be parsed before it is freed to
  // make room for the integer.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 1999);

  VARIANT text;
  VariantInit(&text);
  ASSERT_EQ(VariantChangeType(&text, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(text.bstrVal), u"1999");

  VARIANT bad = vantrel::com::MakeTextVariant(u"12a");
  VARIANT untouched = vantrel::com::MakeInt32Variant(3);
  // The parse fails before the destination is touched, so it keeps both its type and the 3.
  EXPECT_EQ(VariantChangeType(&untouched, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(untouched.vt, VT_I4);
  EXPECT_EQ(untouched.lVal, 3);

  VARIANT empty;
  VariantInit(&empty);
  // An empty source converts to 0, which replaces the 3 kept above.
  ASSERT_EQ(VariantChangeType(&untouched, &empty, 0, VT_I4), S_OK);
  EXPECT_EQ(untouched.lVal, 0);

  std::string utf8;
  EXPECT_EQ(vantrel::com::VariantToUtf8(v, &utf8), S_OK);
  EXPECT_EQ(utf8, "1999");
  // Only these two still own a BSTR; v gave up its text when it became an integer, and the other
  // variants hold integers or nothing.
  VariantClear(&text);
  VariantClear(&bad);
}

TEST(TaskMemory, AllocatesReallocatesAndFrees) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(p, nullptr);
  // Four bytes take in the terminator, so the string comparison after the block has grown to 4096
  // bytes is valid.
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  CoTaskMemFree(p);
  // A request for zero bytes still yields a non-null pointer that has to be freed.
  void* zero = CoTaskMemAlloc(0);
  EXPECT_NE(zero, nullptr);
  CoTaskMemFree(zero);
  CoTaskMemFree(nullptr);
}

}  // namespace
