// What a decoder found wrong with a stream form. Decoders return kOk or the
// first fault; callers turn faults into the interface's result codes
// (E_UNEXPECTED for buckets, E_FAIL for the root header, the global record
// and lookup streams).
#pragma once

namespace rekka {

enum class CodecStatus {
  kOk,
  kTruncated,   // the form ends before what it announces
  kBadMagic,    // magic number or version does not match
  kBadEntry,    // a directory entry other than (id, 1, 0, 0)
  kBadKind,     // a field or group kind that does not exist
  kBadCount,    // a count outside what the form allows
};

inline bool Ok(CodecStatus s) { return s == CodecStatus::kOk; }

// A short English phrase for diagnostics ("ends early", "bad magic").
const char* Describe(CodecStatus s);

}  // namespace rekka
