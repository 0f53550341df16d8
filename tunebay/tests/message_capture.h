// Records every message the player shows and answers questions as told.
#pragma once

#include <string>
#include <vector>

#include "tunebay/message_box.h"

namespace tunebay::testing {

class MessageCapture {
 public:
  // Keeps the handler it replaces, so captures can nest: an inner one answering Yes takes over
  // until its scope ends.
  explicit MessageCapture(MessageAnswer answer = MessageAnswer::kNo) : answer_(answer) {
    previous_ = SetMessageHandler([this](const PlayerMessage& m) {
      messages.push_back(m);
      // The chosen answer goes to Yes/No questions only; other messages get OK.
      return m.buttons == MessageButtons::kYesNo ? answer_ : MessageAnswer::kOk;
    });
  }
  // Captures must end in reverse order of creation, or a handler of a destroyed object is put
  // back.
  ~MessageCapture() { SetMessageHandler(previous_); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const PlayerMessage& m : messages) texts.push_back(m.text);
    return texts;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const PlayerMessage& m : messages) ids.push_back(m.id);
    return ids;
  }

  std::vector<PlayerMessage> messages;

 private:
  MessageAnswer answer_;
  MessageHandler previous_;
};

}  // namespace tunebay::testing
