// GDI+ with what it needs that WIN32_LEAN_AND_MEAN leaves out of windows.h.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>
