// Real server processes on 127.0.0.1 for the lookup tests and benchmarks.
// Each object starts its process and ends it (and waits for it) when
// destroyed; the test server also ends by itself when its standard input
// closes, so a crashed test leaves nothing running.
#pragma once

#include <string>
#include <sys/types.h>

namespace vantrel::cddb::testing {

// cddb_test_server.py serving the fixture discs, in one misbehaviour mode
// ("normal", "slow", "silent", "cut", ...; see the script). With `https` the
// gateway is also served over TLS, with a certificate for 127.0.0.1 made for
// this server alone (certificate() is the file to trust).
class TestServer {
 public:
  explicit TestServer(const std::string& mode = "normal", double delay_seconds = 2.0, bool https = false);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool ok() const { return native_port_ > 0; }
  int nativePort() const { return native_port_; }
  int httpPort() const { return http_port_; }
  // "127.0.0.1:<http port>"
  std::string httpSite() const;
  // "https://127.0.0.1:<https port>" (a site written as a full address)
  std::string httpsSite() const;
  std::string certificate() const { return folder_ + "/cert.pem"; }
  // Everything the server received so far (one command a line).
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int native_port_ = 0;
  int http_port_ = 0;
  int https_port_ = 0;
  std::string folder_;
};

// Debian's tinyproxy, in the foreground with its own configuration file,
// listening on a free loopback port.
class Tinyproxy {
 public:
  Tinyproxy();
  ~Tinyproxy();
  Tinyproxy(const Tinyproxy&) = delete;
  Tinyproxy& operator=(const Tinyproxy&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string folder_;
};

}  // namespace vantrel::cddb::testing
