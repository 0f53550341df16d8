// The few player settings the lookups read and write, by section and key
// (stored by the player under "section\key" in its settings record). The
// player's catalogue access layer implements this; MemorySettings is a plain
// map for tools and tests.
#pragma once

#include <map>
#include <string>

namespace vantrel::cddb {

class ISettings {
 public:
  virtual ~ISettings() = default;
  virtual int GetInt(const std::string& section, const std::string& key, int fallback) const = 0;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& fallback) const = 0;
  virtual void SetInt(const std::string& section, const std::string& key, int value) = 0;
  virtual void SetString(const std::string& section, const std::string& key,
                         const std::string& value) = 0;
};

// Values under "section\key"; an integer read of a text (or the reverse)
// yields the fallback, as in the settings record.
class MemorySettings : public ISettings {
 public:
  int GetInt(const std::string& section, const std::string& key, int fallback) const override;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
  void SetInt(const std::string& section, const std::string& key, int value) override;
  void SetString(const std::string& section, const std::string& key,
                 const std::string& value) override;

  static std::string Name(const std::string& section, const std::string& key) {
    return section + "\\" + key;
  }
  const std::map<std::string, int>& ints() const { return ints_; }
  const std::map<std::string, std::string>& strings() const { return strings_; }

 private:
  std::map<std::string, int> ints_;
  std::map<std::string, std::string> strings_;
};

// Setting names the lookups use.
namespace setting {
inline constexpr const char* kInternet = "Internet";
inline constexpr const char* kMail = "Mail";
inline constexpr const char* kSites = "CDDBSites";
// Seconds a lookup may take before giving up: connecting and every reply
// of one exchange, or the HTTP requests of one lookup, together.
inline constexpr const char* kTimeoutKey = "CDDBTimeout";
inline constexpr int kTimeoutDefault = 30;
}  // namespace setting

}  // namespace vantrel::cddb
