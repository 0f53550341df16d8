// The player's one way of telling the user something: every message of the
// player goes through PlayerMessageBox. Until the windowed parts are built the
// default handler writes the text to stderr and gives the cautious answer
// (OK, or No for a question); the tray program installs a handler that shows
// a message window, tests one that records. The same goes for the one file
// dialog the catalogue layer needs (browse for a catalogue).
#pragma once

#include <functional>
#include <string>

namespace tunebay {

enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };
// A question always shows as one; otherwise news or something gone wrong.
enum class MessageIcon { kInformation, kWarning };

struct PlayerMessage {
  int id = 0;  // the message's resource number, 0 for formatted texts
  std::string text;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kInformation;
};

// Message numbers the engine and the start-up use.
inline constexpr int kMsgCannotOpenDevice = 57346;   // "Cannot open CD audio device..."
inline constexpr int kMsgTrackNotInPlayList = 57348; // "Specified track was not found..."
inline constexpr int kMsgOtherDrive = 57349;         // "... using another CD-ROM drive"
inline constexpr int kMsgAlreadyRunning = 57363;     // "Tunebay is already running!"

using MessageHandler = std::function<MessageAnswer(const PlayerMessage&)>;
// Installs a handler (an empty one restores the default) and returns the
// previous one. Called on the user-interface thread only.
MessageHandler SetMessageHandler(MessageHandler handler);
MessageAnswer PlayerMessageBox(const PlayerMessage& message);
MessageAnswer PlayerMessageBox(int id, const std::string& text,
                               MessageButtons buttons = MessageButtons::kOk);

// Browse dialog for a catalogue file: returns the chosen path, empty when
// none was chosen. start is the path the dialog starts at.
using BrowseHandler = std::function<std::string(const std::string& start)>;
BrowseHandler SetBrowseHandler(BrowseHandler handler);
std::string BrowseForCatalogue(const std::string& start);

}  // namespace tunebay
