#pragma once

// The window-message vocabulary that the frameless windows speak. On this system no native
// messages arrive: the window turns its mouse and state events into these messages itself, so
// the handlers keep one shape. Values are the classic ones, so logs and tests read the same.
// Any thread (constants only).

#include <QtGlobal>

namespace velmo::native::win {

using HWND = quintptr;   // the native window id (an X11 window id here)
using UINT = quint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

struct RECT {
    long left = 0;
    long top = 0;
    long right = 0;   // exclusive
    long bottom = 0;  // exclusive
};

struct POINT {
    long x = 0;
    long y = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    quint32 time = 0;
    POINT pt;
};

// The event type that nativeEvent() accepts for these messages.
inline constexpr char kGenericMessageType[] = "windows_generic_MSG";

enum : UINT {
    WM_GETMINMAXINFO = 0x0024,
    WM_NCCALCSIZE = 0x0083,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_NCACTIVATE = 0x0086,
    WM_NCMOUSEMOVE = 0x00A0,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONUP = 0x00A2,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCRBUTTONUP = 0x00A5,
    WM_NCMBUTTONDOWN = 0x00A7,
    WM_NCMBUTTONUP = 0x00A8,
    WM_NCXBUTTONDOWN = 0x00AB,
    WM_NCXBUTTONUP = 0x00AC,
    WM_NCXBUTTONDBLCLK = 0x00AD,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
};

// Hit-test codes.
enum : int {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

// System commands (the low word of WM_COMMAND / WM_SYSCOMMAND's wParam).
enum : UINT {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_MOUSEMENU = 0xF090,
    SC_RESTORE = 0xF120,
};

enum : int { SW_SHOWMAXIMIZED = 3 };

// Screen edges of a panel, as the appbar edges.
enum : int { ABE_LEFT = 0, ABE_TOP = 1, ABE_RIGHT = 2, ABE_BOTTOM = 3 };

inline constexpr quint16 LoWord(quintptr v) { return quint16(v & 0xFFFF); }
inline constexpr quint16 HiWord(quintptr v) { return quint16((v >> 16) & 0xFFFF); }
// Signed coordinates packed as the hit-test and mouse messages carry them.
inline constexpr int XFromLParam(LPARAM l) { return qint16(quint16(l & 0xFFFF)); }
inline constexpr int YFromLParam(LPARAM l) { return qint16(quint16((l >> 16) & 0xFFFF)); }
inline constexpr LPARAM MakeLParam(int x, int y)
{
    return LPARAM(quint32(quint16(qint16(x))) | (quint32(quint16(qint16(y))) << 16));
}

} // namespace velmo::native::win
