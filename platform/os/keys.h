#pragma once
// Key codes as the windows' handlers know them: Windows virtual-key numbers, shift bits 1 Shift, 2 Ctrl,
// 4 Alt, and KeyAscii as the character's byte in Windows-1252.
#include <Qt>

#include "oxl_os_export.h"

class QKeyEvent;

namespace oxl::os {

namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20;
constexpr int Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
constexpr int Numpad0 = 96, Multiply = 106, Add = 107, Separator = 108, Subtract = 109, Decimal = 110,
              Divide = 111;
constexpr int F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119, F9 = 120,
              F10 = 121, F11 = 122, F12 = 123;
constexpr int OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190;
}  // namespace vk

namespace shift {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
}

OXL_OS_EXPORT int toVirtualKey(const QKeyEvent& event);
OXL_OS_EXPORT int toVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
OXL_OS_EXPORT int shiftState(Qt::KeyboardModifiers modifiers);
// 0 when the key produces no character.
OXL_OS_EXPORT int toKeyAscii(const QKeyEvent& event);
// The Qt key of a virtual key (for synthesising input in tests); Qt::Key_unknown when there is none.
OXL_OS_EXPORT int toQtKey(int virtualKey, Qt::KeyboardModifiers* modifiers = nullptr);
OXL_OS_EXPORT Qt::KeyboardModifiers toQtModifiers(int shift);
// Ctrl+F1: the context-help key of every window.
constexpr bool isCtrlF1(int KeyCode, int Shift) {
    return KeyCode == vk::F1 && Shift == shift::Ctrl;
}

}  // namespace oxl::os
