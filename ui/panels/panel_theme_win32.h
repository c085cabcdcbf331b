// The panels' look: cached brushes and fonts, the subclass procedure that paints buttons,
// combo boxes, tab controls and list-view headers, and the colour messages for statics,
// edits and list boxes. Window properties mark how a control is drawn.
#pragma once

#include "ui/panels/panel_colours.h"

#include <windows.h>

#include <cstdint>
#include <string>

inline constexpr wchar_t kHotProperty[] = L"OxbrinHot";
inline constexpr wchar_t kSelectedProperty[] = L"OxbrinSelected";
inline constexpr wchar_t kPrimaryProperty[] = L"OxbrinPrimary";
inline constexpr wchar_t kFieldProperty[] = L"OxbrinField";
inline constexpr wchar_t kDriveProperty[] = L"OxbrinDrive";
inline constexpr wchar_t kHeaderProperty[] = L"OxbrinHeader";

inline COLORREF themeColour(ThemeColour colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

// Both kept for the life of the process.
HBRUSH themeBrush(COLORREF colour);
HFONT themeFont(int32_t dpi, bool bold);

std::wstring windowClassName(HWND window);
bool hasProperty(HWND window, const wchar_t* name);
int32_t windowDpi(HWND window);
int32_t scaleForDpi(HWND window, int32_t value);

void applyTheme(HWND control, bool field, bool primary);
// A header label: selected-colour background, light text, bold font.
void makeHeader(HWND control);
LRESULT CALLBACK themedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR kind);
void paintThemedButton(HWND control, HDC dc, bool comboBox);
void drawBevel(HDC dc, const RECT& rect, bool sunken);
// WM_DRAWITEM of owner-drawn tabs and the WM_CTLCOLOR* messages; true when handled.
bool handleThemeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

void setSelectedLook(HWND control, bool on);
void setTextIfChanged(HWND window, const std::wstring& text);
std::wstring getWindowText(HWND window);
