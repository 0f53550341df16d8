// The browser's one way of telling the user something. The program installs
// a handler that shows a message window on top of the main window; tests
// install one that records. Without a handler the text goes to stderr.
// Called on the user-interface thread only.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <utility>

namespace rekkaapp {

// What the message is: the window's icon, and how assistive technology
// announces it, follow from it.
enum class MessageKind {
  kInformation,  // something happened as asked, or a hint
  kWarning,      // the user's input cannot be taken as it is
  kError,        // something failed
};

using MessageHandler = std::function<void(const std::string& text, MessageKind kind)>;

// Installs a handler (an empty one restores the default) and returns the
// previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
// A handler that only wants the text.
template <class F>
  requires(std::invocable<F, const std::string&> && !std::invocable<F, const std::string&, MessageKind>)
MessageHandler SetMessageHandler(F handler) {
  return SetMessageHandler(
      MessageHandler([handler = std::move(handler)](const std::string& text, MessageKind) { handler(text); }));
}
void ShowMessage(const std::string& text, MessageKind kind = MessageKind::kInformation);

}  // namespace rekkaapp
