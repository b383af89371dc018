// The Windows API as the desktop's sources include it: the lean headers,
// no min and max macros, wide resource names, and no Yield macro (the
// platform has a Yield of its own).  Only the desktop's own sources include
// this header.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>

#undef Yield
