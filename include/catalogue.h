// The catalogue's component interfaces: ICatalogue (one catalogue file) and
// ICatalogueRecord (a private copy of one record). Clients create the
// database object by CLSID_RekkaDatabase through CoCreateInstance and never
// link against the server.
//
// Text crosses these interfaces as UTF-16 (BSTRs inside variants,
// zero-terminated OLECHAR strings for names and paths); every buffer a method
// hands out is allocated by the callee with the task allocator (BSTRs with
// SysAllocString) and freed by the caller.
#pragma once

#include <cstdint>

#include "include/class_ids.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Record kinds.
inline constexpr uint32_t kRecordKindGlobal = 1;  // key 0: the settings store
inline constexpr uint32_t kRecordKindDisc = 2;    // key: the disc id

// Items of ICatalogue::GetInfo.
inline constexpr uint32_t kCatalogueInfoVersion = 1;

struct ICatalogueRecord : IUnknown {
  // Puts a VT_I4 or VT_BSTR value under a name (replaced in place when the
  // field exists, appended otherwise). E_INVALIDARG for a null or empty name
  // or a value of another type.
  virtual HRESULT PutField(const OLECHAR* name, const VARIANT* value) = 0;
  virtual HRESULT PutFieldByHash(uint32_t hash, const VARIANT* value) = 0;
  // Writes *value without clearing it first (pass an empty variant).
  // E_FAIL when the field is missing.
  virtual HRESULT GetField(const OLECHAR* name, VARIANT* value) = 0;
  virtual HRESULT GetFieldByHash(uint32_t hash, VARIANT* value) = 0;
  // S_FALSE when the field is missing.
  virtual HRESULT DeleteField(const OLECHAR* name) = 0;
  virtual HRESULT DeleteFieldByHash(uint32_t hash) = 0;
  // Kept for the slot order; always E_NOTIMPL.
  virtual HRESULT Reserved(uint32_t a, uint32_t b, uint32_t c) = 0;
  // Named byte blocks of a disc record, stored beside it ("cover").
  virtual HRESULT PutBinary(const OLECHAR* name, const void* data, uint32_t count) = 0;
  // *data (when data is not null) receives a task-allocator buffer.
  virtual HRESULT GetBinary(const OLECHAR* name, uint32_t* count, void** data) = 0;
  virtual HRESULT DeleteBinary(const OLECHAR* name) = 0;
  // S_FALSE when nothing changed since the record was read or saved.
  virtual HRESULT Save() = 0;
  // Either pointer may be null.
  virtual HRESULT GetKey(uint32_t* kind, uint32_t* key) = 0;

 protected:
  ~ICatalogueRecord() = default;
};

// Every field of a record in its stored order, asked of a record with
// QueryInterface. Names are not stored, so fields come by FieldHash; put
// back with PutFieldByHash they give the same record.
struct ICatalogueRecordFields : IUnknown {
  virtual HRESULT GetFieldCount(uint32_t* count) = 0;
  // The field at index (from 0): its hash and its value (pass an empty
  // variant). E_INVALIDARG past the last field.
  virtual HRESULT GetFieldAt(uint32_t index, uint32_t* hash, VARIANT* value) = 0;

 protected:
  ~ICatalogueRecordFields() = default;
};

struct ICatalogue : IUnknown {
  virtual HRESULT Create(const OLECHAR* path) = 0;
  // reserved is not used; callers pass 0.
  virtual HRESULT Open(const OLECHAR* path, uint32_t reserved) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT OpenRecord(uint32_t kind, uint32_t key, uint32_t reserved,
                             ICatalogueRecord** record) = 0;
  virtual HRESULT CreateRecord(uint32_t kind, uint32_t key, ICatalogueRecord** record) = 0;
  virtual HRESULT DeleteRecord(uint32_t kind, uint32_t key) = 0;
  virtual HRESULT Lock() = 0;
  virtual HRESULT Unlock() = 0;
  // Stores up to capacity disc ids into keys; *total receives how many there
  // are (which may exceed capacity).
  virtual HRESULT EnumKeys(uint32_t kind, uint32_t capacity, uint32_t* keys,
                           uint32_t* total) = 0;
  // For each of the count names: counts[i] receives the number of distinct
  // values n, values[i] a task-allocator array of n variants (VT_EMPTY for
  // the discs without a value), and, when key_lists is not null,
  // key_lists[i] an array of n pointers to zero-terminated disc id arrays.
  virtual HRESULT GetLookup(uint32_t kind, uint32_t flags, uint32_t count,
                            const OLECHAR* const* names, uint32_t* counts,
                            VARIANT** values, uint32_t*** key_lists) = 0;
  virtual HRESULT GetInfo(uint32_t item, uint32_t size, void* buffer, uint32_t* written) = 0;

 protected:
  ~ICatalogue() = default;
};

// A second interface of the database object, for clients that watch the file
// for other programs' changes: every access rewrites the file (the closing
// rewrite of "root"), so its modification time changes on mere reads, while
// the catalogue's time stamp changes only when disc records do.
struct ICatalogueChanges : IUnknown {
  // *stamp receives the time stamp, read without writing the file.
  // E_INVALIDARG for a null stamp, E_UNEXPECTED when not attached, else the
  // error of opening the file (missing, held elsewhere, damaged).
  virtual HRESULT GetTimeStamp(uint32_t* stamp) = 0;

 protected:
  ~ICatalogueChanges() = default;
};
