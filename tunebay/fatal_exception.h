// Thrown when the catalogue can no longer give the player a record it needs.
// The message has been shown by then (once per run); whoever catches it ends
// the program in order. It carries nothing.
#pragma once

#include <exception>

namespace tunebay {

class CFatalException : public std::exception {
 public:
  const char* what() const noexcept override { return "catalogue record unavailable"; }
};

}  // namespace tunebay
