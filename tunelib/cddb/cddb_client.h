// Client of the CDDB line protocol over one TCP connection.
//
// Synchronous: each operation sends one command line, waits for the reply and
// parses it. A refusal by the server is returned as false; a protocol
// violation, a server that stops answering within the time limit, a
// connection closed in the middle of a reply or a set abort flag throws
// CDDBException. The whole exchange, from Connect to the last reply, is
// under one time limit (30 s unless set), however the server spreads its
// bytes; a wait ends within 50 ms of the abort flag being set.
//
// Typical use: Connect, Hello, Query (room for 16), Read of match 0, Quit,
// Close, copy the texts, FreeMatches. For the server list: Connect, Hello,
// Sites, Quit, Close.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::cddb {
class Connection;
}

class CDDBException : public std::runtime_error {
 public:
  explicit CDDBException(const std::string& what) : std::runtime_error(what) {}
};

// One disc as exchanged with the client. Record 0 of a query carries the
// disc to look up; every record receives one match. Texts are UTF-8 copies;
// an empty text means none.
struct CddbMatch {
  uint32_t discId = 0;
  int trackCount = 0;
  const int* frameOffsets = nullptr;  // trackCount entries, not owned
  int discSeconds = 0;
  std::string category;
  std::string artist;
  std::string title;
  // Set by Read: max(trackCount, highest TTITLE index + 1) entries. Titles
  // past trackCount belong to no track of the disc and are not copied.
  std::vector<std::string> trackTitles;
};

class CCddbClient {
 public:
  CCddbClient();
  ~CCddbClient();
  CCddbClient(const CCddbClient&) = delete;
  CCddbClient& operator=(const CCddbClient&) = delete;

  // Limit of the exchange, counted from Connect: connecting and every send
  // and reply after it end by then.
  void SetTimeLimit(std::chrono::milliseconds limit) { time_limit_ = limit; }
  // Flag checked while waiting; not owned, must outlive the calls.
  void SetAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

  // True when connected and the greeting's code is 2xx. A failed connection
  // returns false; a malformed or missing greeting throws.
  bool Connect(const std::string& host, int port);
  // Why the last Connect failed ("connection refused"); empty after a success.
  const std::string& connectFailure() const { return connect_failure_; }
  bool Hello(const std::string& user, const std::string& host);
  // `matches` has room for `max_matches` records, record 0 filled with the
  // disc. True when answered (also with no match, *found 0).
  bool Query(CddbMatch* matches, int max_matches, int* found);
  // `match` has category and disc id set. True when titles were stored.
  bool Read(CddbMatch* match);
  // The server's site list (the whole multi-line reply text).
  bool Sites(std::string* text);
  bool Quit();
  bool Close();

  static void FreeMatches(CddbMatch* matches, int count);

 private:
  int ReadCode();
  void SkipLine();
  std::string ReadText(bool multi_line);
  void SendLine(const std::string& line);
  vantrel::cddb::Connection& Live();

  std::unique_ptr<vantrel::cddb::Connection> connection_;
  std::string connect_failure_;
  std::chrono::milliseconds time_limit_{30000};
  std::chrono::steady_clock::time_point deadline_{};  // set by Connect
  const std::atomic<bool>* abort_ = nullptr;
};
