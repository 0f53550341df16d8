// The start-up logo: the picture library's logo and its mask, faded in and
// out by the kit's splash window for two seconds. Nothing is shown without
// a display, on a display of 256 colours or fewer, or when the library or
// either picture is missing.
#pragma once

namespace tunebay {

inline constexpr int kLogoFadeMs = 2000;

// Returns once the logo has been shown (or at once when it is not).
void ShowStartLogo();

}  // namespace tunebay
