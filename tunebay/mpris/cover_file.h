// The cover picture of the disc in the drive as a file the desktop can show
// (the media player interface hands out pictures by address): written once
// per disc to a file only this user can read, in the user's runtime folder,
// and removed when the disc changes or the player ends.
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <memory>
#include <string>

namespace tunebay::mpris {

class CoverFile {
 public:
  // The file address of the disc's cover (its JPEG bytes); empty when it
  // has none or no file could be written. Writes only when the disc changed.
  QString UrlFor(uint32_t disc_id, const std::string& jpeg);
  // Whether the address for this disc is known already (no need to read it).
  bool Knows(uint32_t disc_id) const { return disc_id_ == disc_id && known_; }
  QString url() const { return url_; }
  void Forget();

 private:
  uint32_t disc_id_ = 0;
  bool known_ = false;
  QString url_;
  std::unique_ptr<QTemporaryFile> file_;
};

}  // namespace tunebay::mpris
