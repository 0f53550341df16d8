// The CDDB disc file (xmcd form) of a generated disc: frame offsets, length,
// DISCID, titles. Later tools import it like a file from a CDDB server.
#pragma once

#include <string>

#include "platform/cdaudio/testing/disc_description.h"
#include "platform/com/hresult.h"

std::string XmcdText(const vantrel::cdaudio::testing::DiscDescription& disc);
HRESULT WriteXmcd(const vantrel::cdaudio::testing::DiscDescription& disc, const std::string& path);
