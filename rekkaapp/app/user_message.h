// The browser's one way of telling the user something. The program installs
// a handler that shows a message window on top of the main window; tests
// install one that records. Without a handler the text goes to stderr.
// Called on the user-interface thread only.
#pragma once

#include <functional>
#include <string>

namespace rekkaapp {

using MessageHandler = std::function<void(const std::string& text)>;

// Installs a handler (an empty one restores the default) and returns the
// previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
void ShowMessage(const std::string& text);

}  // namespace rekkaapp
