#include "tunelib/cddb/testserver/test_processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::cddb::testing {
namespace {

std::string MakeFolder() {
  char pattern[] = "/tmp/cddb-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::string command = "rm -rf '" + folder + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
}

pid_t Spawn(const std::vector<std::string>& args, int stdin_fd, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Reads one line from fd within the time limit.
std::string ReadLine(int fd, int timeout_ms) {
  std::string line;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c = 0;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return "";
}

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A self-signed certificate for 127.0.0.1, valid for a day.
bool MakeCertificate(const std::string& certificate, const std::string& key) {
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = Spawn({CDDB_TEST_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                           "-keyout", key, "-out", certificate},
                          -1, quiet);
  if (quiet >= 0) ::close(quiet);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TestServer::TestServer(const std::string& mode, double delay_seconds, bool https) : folder_(MakeFolder()) {
  std::vector<std::string> args = {CDDB_TEST_PYTHON, CDDB_TEST_SERVER, "--fixtures", CDDB_TEST_FIXTURES, "--mode",
                                   mode, "--delay", std::to_string(delay_seconds), "--log", folder_ + "/log"};
  if (https) {
    if (!MakeCertificate(certificate(), folder_ + "/key.pem")) return;
    args.insert(args.end(), {"--cert", certificate(), "--key", folder_ + "/key.pem"});
  }
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  pid_ = Spawn(args, in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  stdin_fd_ = in[1];
  std::string ready = pid_ > 0 ? ReadLine(out[0], 10000) : "";
  ::close(out[0]);
  const int fields = std::sscanf(ready.c_str(), "native %d http %d https %d", &native_port_, &http_port_,
                                 &https_port_);
  if (fields != (https ? 3 : 2)) native_port_ = http_port_ = https_port_ = 0;
}

TestServer::~TestServer() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  Stop(pid_);
  RemoveFolder(folder_);
}

std::string TestServer::httpSite() const { return "127.0.0.1:" + std::to_string(http_port_); }

std::string TestServer::httpsSite() const { return "https://127.0.0.1:" + std::to_string(https_port_); }

std::string TestServer::Log() const {
  std::ifstream in(folder_ + "/log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Tinyproxy::Tinyproxy() : folder_(MakeFolder()) {
  int port = FreeLoopbackPort();
  std::ofstream conf(folder_ + "/tinyproxy.conf");
  conf << "Port " << port << "\n"
       << "Listen 127.0.0.1\n"
       << "Timeout 30\n"
       << "LogFile \"" << folder_ << "/tinyproxy.log\"\n"
       << "LogLevel Info\n"
       << "PidFile \"" << folder_ << "/tinyproxy.pid\"\n"
       << "MaxClients 20\n"
       << "Allow 127.0.0.1\n"
       << "ViaProxyName \"tinyproxy\"\n";
  conf.close();
  pid_ = Spawn({CDDB_TINYPROXY, "-d", "-c", folder_ + "/tinyproxy.conf"}, -1, -1);
  if (pid_ <= 0) return;
  for (int i = 0; i < 100; ++i) {
    if (Accepts(port)) {
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Tinyproxy::~Tinyproxy() {
  Stop(pid_);
  RemoveFolder(folder_);
}

}  // namespace vantrel::cddb::testing
