// ICatalogueRepair: what a client needs of a catalogue that may be damaged,
// beside ICatalogue on the same database object (ask for it with
// QueryInterface; a server without it answers E_NOINTERFACE and the client
// opens as before). A quick check of a file, opening a damaged file for
// reading only, and writing what can be read of it into a new catalogue.
//
// IRekkaPageOptions: on the page handler (CLSID_RekkaProtocol), so that the
// pages of a catalogue opened for reading only are made without writing to
// it either.
#pragma once

#include <cstdint>

#include "include/catalogue.h"

// Depths of ICatalogueRepair::CheckFile.
inline constexpr uint32_t kCatalogueCheckStructure = 0;  // directories and chains, not every record
inline constexpr uint32_t kCatalogueCheckRecords = 1;    // every record form too (rekkatool check)

// What a check found. discs_lost counts discs listed in a bucket directory
// whose records cannot be read; the discs of a bucket that cannot be read at
// all are not known, only that buckets_lost buckets are gone.
struct CatalogueCheckReport {
  uint32_t discs;            // discs that can be read
  uint32_t discs_lost;
  uint32_t buckets;          // buckets that can be read
  uint32_t buckets_lost;
  uint32_t attachments;      // pictures and other attachments that can be read
  uint32_t attachments_lost;
  uint32_t damage_count;     // number of lines in damage
  BSTR damage;               // what is damaged, one line each; freed by the caller
};

// Told how far a long operation is; returning S_FALSE or an error stops it.
inline constexpr IID IID_ICatalogueProgress =
    vantrel::com::GuidLiteral("{5C1E0A41-7B2D-4E8F-9A63-2D4B8C0E7F11}");
struct ICatalogueProgress : IUnknown {
  virtual HRESULT Progress(uint32_t done, uint32_t total) = 0;

 protected:
  ~ICatalogueProgress() = default;
};

// The read-only refusal of every change to a catalogue opened by OpenReadOnly.
inline constexpr HRESULT E_CATALOGUE_READONLY = STG_E_ACCESSDENIED;

inline constexpr IID IID_ICatalogueRepair =
    vantrel::com::GuidLiteral("{5C1E0A40-7B2D-4E8F-9A63-2D4B8C0E7F11}");
struct ICatalogueRepair : IUnknown {
  // Checks the catalogue at path without attaching it and without writing
  // to it. S_OK: sound; S_FALSE: a catalogue, damaged; an error: not a
  // catalogue, or it cannot be opened (the error of Open). report may be
  // null; its damage text is allocated only when there is damage.
  virtual HRESULT CheckFile(const OLECHAR* path, uint32_t depth, CatalogueCheckReport* report) = 0;
  // Attaches path as Open does, for reading only: no access writes to the
  // file (no time stamp, no journal completed, no lookup table stored;
  // stale tables are made in memory from what can be read), every change
  // (Save, DeleteRecord, PutBinary, DeleteBinary) fails with
  // E_CATALOGUE_READONLY, and reading skips what cannot be read.
  virtual HRESULT OpenReadOnly(const OLECHAR* path) = 0;
  // S_OK when the object is attached for reading only, S_FALSE otherwise.
  virtual HRESULT IsReadOnly() = 0;
  // Writes every part of the attached catalogue that can be read (what
  // CheckFile at kCatalogueCheckRecords reads: the global record, each disc
  // whose record decodes, the attachments) into a new catalogue at target,
  // which replaces a file of that name only once it is complete. Fails with
  // E_INVALIDARG when target is the attached file itself, E_ABORT when
  // progress stopped it (nothing is left at target). report (may be null)
  // tells what was saved (discs, attachments) and what was lost.
  virtual HRESULT SaveRepairedCopy(const OLECHAR* target, ICatalogueProgress* progress,
                                   CatalogueCheckReport* report) = 0;

 protected:
  ~ICatalogueRepair() = default;
};

inline constexpr IID IID_IRekkaPageOptions =
    vantrel::com::GuidLiteral("{5C1E0A42-7B2D-4E8F-9A63-2D4B8C0E7F11}");
struct IRekkaPageOptions : IUnknown {
  // Before Start: with read_only non-zero the page is made from a catalogue
  // opened for reading only (nothing is written to the file, no cache
  // stream is stored, and what cannot be read is left out).
  virtual HRESULT SetReadOnly(uint32_t read_only) = 0;

 protected:
  ~IRekkaPageOptions() = default;
};
