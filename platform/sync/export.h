// Symbol export of the platform_sync shared library, which holds the one
// table of named mutexes of a process.
#pragma once

#define VANTREL_SYNC_EXPORT __attribute__((visibility("default")))
