/*
 * Writes two fixed messages through the debug output, as a separate process whose stderr a test
 * can read.
 */
#include "platform/debug/debug_output.h"

int main() {
  vantrel::debug::Output("Rekka: probe\n");
  vantrel::debug::Printf("PROFILE: %d ms (%s)\n", 12, "Substitute complete");
  return 0;
}
