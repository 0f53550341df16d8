#include "tunebay/message_box.h"

#include <cstdio>
#include <utility>

namespace tunebay {

namespace {

MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

BrowseHandler& Browser() {
  static BrowseHandler handler;
  return handler;
}

MessageAnswer DefaultMessage(const PlayerMessage& message) {
  std::fprintf(stderr, "tunebay: %s\n", message.text.c_str());
  return message.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

MessageAnswer PlayerMessageBox(const PlayerMessage& message) {
  return Handler() ? Handler()(message) : DefaultMessage(message);
}

MessageAnswer PlayerMessageBox(int id, const std::string& text, MessageButtons buttons) {
  return PlayerMessageBox(PlayerMessage{id, text, buttons});
}

BrowseHandler SetBrowseHandler(BrowseHandler handler) {
  return std::exchange(Browser(), std::move(handler));
}

std::string BrowseForCatalogue(const std::string& start) {
  return Browser() ? Browser()(start) : std::string();
}

}  // namespace tunebay
