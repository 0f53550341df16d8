#include "rekkaapp/app/user_message.h"

#include <cstdio>
#include <utility>

namespace rekkaapp {

namespace {

MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

void ShowMessage(const std::string& text, MessageKind kind) {
  if (Handler()) {
    Handler()(text, kind);
  } else {
    std::fprintf(stderr, "rekkaapp: %s\n", text.c_str());
  }
}

}  // namespace rekkaapp
