#include "tunelib/cddb/cddb_client.h"

#include <cstdio>

#include "tunelib/cddb/connection.h"
#include "tunelib/cddb/hello_word.h"
#include "tunelib/cddb/native_reply.h"
#include "vantrel_version.h"

using vantrel::cddb::Clock;
using vantrel::cddb::Connection;

namespace {

constexpr const char* kProgram = "Tunebay";
constexpr const char* kVersion = VANTREL_VERSION_SHORT;

bool Is2xx(int code) { return code / 100 == 2; }

std::string HexId(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(id));
  return text;
}

}  // namespace

CCddbClient::CCddbClient() = default;
CCddbClient::~CCddbClient() { Close(); }

Connection& CCddbClient::Live() {
  if (!connection_) throw CDDBException("not connected");
  return *connection_;
}

bool CCddbClient::Connect(const std::string& host, int port) {
  Close();
  deadline_ = Clock::now() + time_limit_;
  connect_failure_.clear();
  connection_ = Connection::Open(host, port, deadline_, abort_, &connect_failure_);
  if (!connection_) return false;
  int code = ReadCode();
  SkipLine();
  if (!Is2xx(code)) connect_failure_ = "the server turned the connection down (" + std::to_string(code) + ")";
  return Is2xx(code);
}

void CCddbClient::SendLine(const std::string& line) {
  Live().Send(line, deadline_);
}

int CCddbClient::ReadCode() {
  Connection& c = Live();
  while (c.Pending().size() < 3) c.ReceiveMore(deadline_);
  int code = vantrel::cddb::ParseReplyCode(std::string_view(c.Pending()).substr(0, 3));
  c.Pending().erase(0, 3);
  return code;
}

void CCddbClient::SkipLine() {
  Connection& c = Live();
  for (;;) {
    size_t end = c.Pending().find('\n');
    if (end != std::string::npos) {
      c.Pending().erase(0, end + 1);
      return;
    }
    c.Pending().clear();
    c.ReceiveMore(deadline_);
  }
}

std::string CCddbClient::ReadText(bool multi_line) {
  Connection& c = Live();
  vantrel::cddb::ReplyAssembler reply(multi_line);
  for (;;) {
    c.Pending().erase(0, reply.Feed(c.Pending()));
    if (reply.done()) return reply.text();
    c.ReceiveMore(deadline_);
  }
}

bool CCddbClient::Hello(const std::string& user, const std::string& host) {
  using vantrel::cddb::HelloWord;
  SendLine("cddb hello " + HelloWord(user) + " " + HelloWord(host) + " " + kProgram + " " +
           kVersion + "\n");
  int code = ReadCode();
  SkipLine();
  return Is2xx(code);
}

bool CCddbClient::Query(CddbMatch* matches, int max_matches, int* found) {
  const CddbMatch& disc = matches[0];
  std::string line = "cddb query " + HexId(disc.discId) + " " + std::to_string(disc.trackCount) + " ";
  for (int i = 0; i < disc.trackCount; ++i) line += std::to_string(disc.frameOffsets[i]) + " ";
  line += std::to_string(disc.discSeconds) + "\n";
  SendLine(line);
  int code = ReadCode();
  *found = 0;
  if (!Is2xx(code)) {
    SkipLine();
    return false;
  }
  if (code == 202) {
    SkipLine();
    return true;
  }
  if (code == 211) {
    *found = vantrel::cddb::ParseInexactMatches(ReadText(true), matches, max_matches);
    return true;
  }
  if (code == 200) {
    vantrel::cddb::ParseExactMatch(ReadText(false), &matches[0]);
    *found = 1;
    return true;
  }
  SkipLine();
  throw CDDBException("unexpected query reply " + std::to_string(code));
}

bool CCddbClient::Read(CddbMatch* match) {
  SendLine("cddb read " + match->category + " " + HexId(match->discId) + "\n");
  int code = ReadCode();
  if (!Is2xx(code)) {
    SkipLine();
    return false;
  }
  return vantrel::cddb::CollectTitles(ReadText(true), match);
}

bool CCddbClient::Sites(std::string* text) {
  SendLine("sites\n");
  int code = ReadCode();
  if (code != 210) {
    SkipLine();
    return false;
  }
  *text = ReadText(true);
  return true;
}

bool CCddbClient::Quit() {
  SendLine("quit\n");
  int code = ReadCode();
  SkipLine();
  return Is2xx(code);
}

bool CCddbClient::Close() {
  connection_.reset();
  return true;
}

void CCddbClient::FreeMatches(CddbMatch* matches, int count) {
  for (int i = 0; i < count; ++i) matches[i] = CddbMatch{};
}
