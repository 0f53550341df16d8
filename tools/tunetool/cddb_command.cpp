// tunetool cddb query DRIVE|IMAGE [options]
// tunetool cddb read CATEGORY ID [options]
//
//   --server HOST:PORT   native CDDB protocol (default: the built-in server)
//   --http URL           web gateway: HOST[:PORT][/PATH] or a full http:// or
//                        https:// address (path default ~cddb/cddb.cgi)
//   --proxy HOST:PORT    HTTP proxy for --http
//   --email ADDRESS      user name of the hello (default: $EMAIL, or
//                        USER@localhost)
//   --json               one JSON object
//
// Prints what the player would store; on failure the result code and its
// message, with exit status 1.
#include "tools/tunetool/cddb_command.h"

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/cdaudio/device_manager.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/server_tables.h"
#include "tunelib/discid/disc_table.h"
#include "tunelib/mcilib/mcilib.h"

namespace cd = vantrel::cdaudio;
namespace cddb = vantrel::cddb;

namespace {

// Set by Ctrl-C; the lookup's abort flag.
std::atomic<bool> g_abort{false};

void OnInterrupt(int) { g_abort = true; }

int CddbUsage() {
  std::fprintf(stderr,
               "usage: tunetool cddb query DRIVE|IMAGE [OPTIONS]\n"
               "       tunetool cddb read CATEGORY ID [OPTIONS]\n"
               "options: --server HOST:PORT | --http URL, --proxy HOST:PORT, --email ADDRESS, --json\n");
  return 2;
}

bool SplitHostPort(const std::string& text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || value <= 0 || value > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<int>(value);
  return true;
}

// "host[:port][/path]" or "scheme://host[:port][/path]": site and path.
void SplitGateway(const std::string& url, std::string* site, std::string* path) {
  size_t scheme = url.find("://");
  size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  *site = url.substr(0, slash);
  *path = slash == std::string::npos ? cddb::kDefaultGatewayPath : url.substr(slash + 1);
  if (path->empty()) *path = cddb::kDefaultGatewayPath;
}

std::string DefaultEmail() {
  if (const char* email = std::getenv("EMAIL"); email != nullptr && *email != '\0') return email;
  const char* user = std::getenv("USER");
  return std::string(user != nullptr && *user != '\0' ? user : "user") + "@localhost";
}

void JsonString(std::string* out, const std::string& text) {
  out->push_back('"');
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      *out += escape;
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

void Print(const cddb::LookupDisc& disc, bool json) {
  if (!json) {
    std::printf("Category: %s\nDisc id:  %s\nArtist:   %s\nTitle:    %s\n", disc.category.c_str(),
                FormatDiscId(disc.discId).c_str(), disc.artist.c_str(), disc.title.c_str());
    for (size_t i = 0; i < disc.trackTitles.size(); ++i) {
      std::printf("%3zu  %s\n", i + 1, disc.trackTitles[i].c_str());
    }
    return;
  }
  std::string out = "{\"category\": ";
  JsonString(&out, disc.category);
  out += ", \"discid\": ";
  JsonString(&out, FormatDiscId(disc.discId));
  out += ", \"artist\": ";
  JsonString(&out, disc.artist);
  out += ", \"title\": ";
  JsonString(&out, disc.title);
  out += ", \"tracks\": [";
  for (size_t i = 0; i < disc.trackTitles.size(); ++i) {
    if (i > 0) out += ", ";
    JsonString(&out, disc.trackTitles[i]);
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The disc table of a drive or disc image, as the player recognises it.
HRESULT ReadDisc(const std::string& name, cddb::LookupDisc* disc) {
  cd::DriveTable& drives = cd::DeviceManager::Instance().drives();
  std::optional<cd::DriveEntry> drive;
  if (IsRegularFile(name)) {
    std::optional<int> number = drives.AddImage(name);
    if (number.has_value()) drive = drives.Find(*number);
  } else {
    drive = drives.Resolve(name);
  }
  if (!drive.has_value()) return E_INVALIDARG;
  HRESULT hr = CdOpen(drive->number);
  if (FAILED(hr)) return hr;
  uint32_t positions[100] = {};
  int count = 0;
  hr = CdGetToc(&count, positions);
  CdClose();
  if (FAILED(hr)) return hr;
  DiscTable table;
  FillDiscTable(&table, count, positions);
  disc->discId = table.disc_id;
  disc->trackCount = table.track_count;
  for (int i = 0; i <= table.track_count; ++i) {
    disc->frameOffsets[static_cast<size_t>(i)] = table.frame_offsets[i];
  }
  disc->discSeconds = table.disc_seconds;
  return S_OK;
}

int Failed(HRESULT result, const std::string& error_text) {
  std::fprintf(stderr, "tunetool: cddb: 0x%08X %s\n", static_cast<unsigned>(result),
               cddb::LookupResultMessage(result, error_text).c_str());
  return 1;
}

}  // namespace

int CddbCommand(const std::vector<std::string>& args) {
  if (args.size() < 3) return CddbUsage();
  const std::string& action = args[1];
  size_t first_option = action == "read" ? 4 : 3;
  if ((action != "query" && action != "read") || args.size() < first_option) return CddbUsage();

  cddb::MemorySettings settings;
  settings.SetString("Mail", "EmailAddress", DefaultEmail());
  bool json = false;
  for (size_t i = first_option; i < args.size(); ++i) {
    const std::string& option = args[i];
    bool has_value = i + 1 < args.size();
    std::string host;
    int port = 0;
    if (option == "--json") {
      json = true;
    } else if (option == "--server" && has_value && SplitHostPort(args[++i], &host, &port)) {
      settings.SetInt("Internet", "Protocol", 0);
      settings.SetString("Internet", "CDDBSite", host);
      settings.SetInt("Internet", "CDDBPort", port);
    } else if (option == "--http" && has_value) {
      std::string site, path;
      SplitGateway(args[++i], &site, &path);
      settings.SetInt("Internet", "Protocol", 1);
      settings.SetString("Internet", "HTTPSite", site);
      settings.SetString("Internet", "HTTPPath", path);
    } else if (option == "--proxy" && has_value && SplitHostPort(args[++i], &host, &port)) {
      settings.SetInt("Internet", "UseProxy", 1);
      settings.SetString("Internet", "HTTPProxyName", host);
      settings.SetInt("Internet", "HTTPProxyPort", port);
    } else if (option == "--email" && has_value) {
      settings.SetString("Mail", "EmailAddress", args[++i]);
    } else {
      return CddbUsage();
    }
  }

  cddb::LookupContext context;
  context.settings = &settings;
  context.abort = &g_abort;
  HRESULT result = S_OK;
  if (action == "query") {
    HRESULT hr = ReadDisc(args[2], &context.disc);
    if (FAILED(hr)) {
      std::fprintf(stderr, "tunetool: cddb: cannot read the disc in %s (0x%08X)\n", args[2].c_str(),
                   static_cast<unsigned>(hr));
      return 1;
    }
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  if (action == "query") {
    result = cddb::FetchDiscInfo(&context);
  } else {
    uint32_t id = static_cast<uint32_t>(std::strtoul(args[3].c_str(), nullptr, 16));
    result = cddb::FetchEntry(&context, args[2], id);
  }
  if (result == E_ABORT) return 130;
  if (result != S_OK) return Failed(result, context.errorText);
  Print(context.disc, json);
  return 0;
}
