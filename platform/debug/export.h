// Symbol export of the platform_debug shared library, which holds the one
// debug-output state of a process.
#pragma once

#define VANTREL_DEBUG_EXPORT __attribute__((visibility("default")))
