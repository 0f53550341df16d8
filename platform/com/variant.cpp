/*
 * Implements the life cycle of a variant and its conversions between 32-bit integers and text.
 * Each operation checks the type code before it touches the union, because the code alone tells
 * whether the variant owns a BSTR. VariantChangeType builds its result in a temporary with the
 * parsing and formatting helpers, then clears the destination and hands the result over.
 * VariantToUtf8 and VariantToInt32 read a value directly and leave the variant and its ownership
 * as they were.
 */
#include "platform/com/variant.h"

#include <cstring>

#include "platform/text/utf.h"

namespace {

bool IsKnownType(VARTYPE vt) { return vt == VT_EMPTY || vt == VT_I4 || vt == VT_BSTR; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

void VariantInit(VARIANT* v) {
  if (!v) return;
  // This overwrites a BSTR pointer without freeing it, so a variant that may own text has to go
  // through VariantClear.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  // Resetting the type after the free makes a second VariantClear do nothing instead of freeing
  // the BSTR again.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // Checked before the destination is cleared, so a source of unknown type costs the caller
  // nothing.
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  if (src->vt == VT_BSTR) {
    BSTR copy = nullptr;
    if (src->bstrVal) {
      // The stored length is passed on, so zeros inside the text are copied too.
      copy = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!copy) return E_OUTOFMEMORY;
    }
    dest->vt = VT_BSTR;
    dest->bstrVal = copy;
  } else {
    *dest = *src;
  }
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t /*flags*/, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnownType(src->vt) || !IsKnownType(vt)) return DISP_E_BADVARTYPE;
  // The result is built apart from dest, because dest may be src and because a failed conversion
  // must leave dest as it was.
  VARIANT result;
  VariantInit(&result);
  if (src->vt == vt) {
    HRESULT hr = VariantCopy(&result, src);
    if (FAILED(hr)) return hr;
  } else if (vt == VT_I4) {
    // The types differ here, so a source that is not a BSTR can only be VT_EMPTY, and 0 is its
    // value.
    int32_t value = 0;
    if (src->vt == VT_BSTR) {
      HRESULT hr = vantrel::com::ParseInt32(vantrel::com::BstrView(src->bstrVal), &value);
      if (FAILED(hr)) return hr;
    }
    result = vantrel::com::MakeInt32Variant(value);
  } else if (vt == VT_BSTR) {
    // Stays empty for a VT_EMPTY source, which thus becomes an allocated BSTR of length 0, not a
    // null one.
    std::u16string text;
    if (src->vt == VT_I4) text = vantrel::com::FormatInt32(src->lVal);
    BSTR b = vantrel::com::BstrFromUtf16(text);
    if (!b) return E_OUTOFMEMORY;
    result.vt = VT_BSTR;
    result.bstrVal = b;
  }
  // vt == VT_EMPTY leaves result empty.
  HRESULT hr = VariantClear(dest);
  // Happens when dest held an unknown type. The result may own a new BSTR, which no one else would
  // free.
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  // Ownership of a BSTR passed to dest with the plain assignment, so the temporary must not be
  // cleared.
  return S_OK;
}

namespace vantrel::com {

HRESULT ParseInt32(std::u16string_view text, int32_t* value) {
  if (!value) return E_INVALIDARG;
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
    negative = text[begin] == u'-';
    ++begin;
  }
  // Nothing but blanks, or a sign with no digit after it, ends here.
  if (begin == end) return DISP_E_TYPEMISMATCH;
  // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit;
  // the remaining characters must still be digits for it to be an overflow.
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t magnitude = 0;
  bool overflow = false;
  for (size_t i = begin; i < end; ++i) {
    char16_t c = text[i];
    if (c < u'0' || c > u'9') return DISP_E_TYPEMISMATCH;
    if (!overflow) {
      // The magnitude is at most 2147483648 before this step, so the product plus a digit stays
      // below 21474836490, far inside 64 bits.
      magnitude = magnitude * 10 + (c - u'0');
      if (magnitude > limit) overflow = true;
    }
  }
  if (overflow) return DISP_E_OVERFLOW;
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return S_OK;
}

std::u16string FormatInt32(int32_t value) {
  // Widened first, so that -2147483648 can be negated.
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  char16_t digits[12];
  size_t n = 0;
  // Digits come out lowest first and are reversed below: 1999 is stored as 9, 9, 9, 1. Testing at
  // the end gives 0 its one digit.
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::u16string text;
  if (negative) text.push_back(u'-');
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

VARIANT MakeInt32Variant(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT MakeTextVariant(std::u16string_view text) {
  VARIANT v;
  VariantInit(&v);
  // If the allocation fails, the variant stays VT_EMPTY, so callers who must tell this from
  // success have to look at vt.
  if (BSTR b = BstrFromUtf16(text)) {
    v.vt = VT_BSTR;
    v.bstrVal = b;
  }
  return v;
}

VARIANT MakeUtf8Variant(std::string_view utf8) {
  return MakeTextVariant(text::Utf8ToUtf16(utf8));
}

HRESULT VariantToUtf8(const VARIANT& v, std::string* text) {
  if (!text) return E_INVALIDARG;
  switch (v.vt) {
    case VT_EMPTY:
      text->clear();
      return S_OK;
    case VT_I4:
      *text = std::to_string(v.lVal);
      return S_OK;
    case VT_BSTR:
      *text = Utf8FromBstr(v.bstrVal);
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

HRESULT VariantToInt32(const VARIANT& v, int32_t* value) {
  if (!value) return E_INVALIDARG;
  switch (v.vt) {
    case VT_EMPTY:
      *value = 0;
      return S_OK;
    case VT_I4:
      *value = v.lVal;
      return S_OK;
    case VT_BSTR:
      // A parse error is passed on unchanged, and *value then keeps its old content.
      return ParseInt32(BstrView(v.bstrVal), value);
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace vantrel::com
