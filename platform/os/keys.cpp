/*
 * Translates between Qt key codes and the window system's virtual key codes, and derives shift
 * bits and character codes from Qt events. Both directions read the same tables, but they are not
 * exact inverses: several Qt keys can share one virtual code, and the way back then yields the
 * first match. Ranges such as letters, digits and function keys are computed instead of being
 * listed.
 */
#include "platform/os/keys.h"

#include <QKeyEvent>

#include "platform/compat/codec.h"

namespace oxl::os {

namespace {

// One row serves both directions, so row order matters wherever a code repeats: vk::Tab leads back
// to Key_Tab and not Key_Backtab, and vk::OemPlus to Key_Plus and not Key_Equal.
struct KeyPair {
    int qt;
    int vk;
};

// Keys whose codes differ between Qt and the window system; letters and digits coincide.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, vk::Back},   {Qt::Key_Tab, vk::Tab},        {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Return},    {Qt::Key_Enter, vk::Return},   {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},  {Qt::Key_Alt, vk::Menu},       {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital}, {Qt::Key_Escape, vk::Escape},  {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},     {Qt::Key_PageDown, vk::Next},  {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},        {Qt::Key_Left, vk::Left},      {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},      {Qt::Key_Down, vk::Down},      {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},    {Qt::Key_Plus, vk::OemPlus},   {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},   {Qt::Key_Minus, vk::OemMinus}, {Qt::Key_Period, vk::OemPeriod},
};

// The punctuation keys with codes of their own (US layout: ; / ` [ \ ] '), by either character the key
// carries. The shifted digit row (! # * ( ) ...) has no code of its own here: those keys arrive by their
// character only.
constexpr int Oem1 = 186, Oem2 = 191, Oem3 = 192, Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222;
// The unshifted character stands first in each pair, so the way back gives the plain key, such as
// Key_Semicolon for 186. The last three rows serve only the way from Qt, as kKeys is searched
// earlier and already holds their virtual codes.
constexpr KeyPair kPunctuation[] = {
    {Qt::Key_Semicolon, Oem1},
    {Qt::Key_Colon, Oem1},
    {Qt::Key_Slash, Oem2},
    {Qt::Key_Question, Oem2},
    {Qt::Key_QuoteLeft, Oem3},
    {Qt::Key_AsciiTilde, Oem3},
    {Qt::Key_BracketLeft, Oem4},
    {Qt::Key_BraceLeft, Oem4},
    {Qt::Key_Backslash, Oem5},
    {Qt::Key_Bar, Oem5},
    {Qt::Key_BracketRight, Oem6},
    {Qt::Key_BraceRight, Oem6},
    {Qt::Key_Apostrophe, Oem7},
    {Qt::Key_QuoteDbl, Oem7},
    {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Less, vk::OemComma},
    {Qt::Key_Greater, vk::OemPeriod},
};

// Keypad keys (Qt marks them with KeypadModifier).
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},      {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},    {Qt::Key_Comma, vk::Decimal}, {Qt::Key_Slash, vk::Divide},
};

}  // namespace

// Other modifiers, such as Meta and the keypad mark, leave no trace in the result.
int shiftState(Qt::KeyboardModifiers modifiers) {
    int s = 0;
    if (modifiers & Qt::ShiftModifier) s |= shift::Shift;
    if (modifiers & Qt::ControlModifier) s |= shift::Ctrl;
    if (modifiers & Qt::AltModifier) s |= shift::Alt;
    return s;
}

// Reverse of shiftState for its three bits; any other bit in the argument is ignored.
Qt::KeyboardModifiers toQtModifiers(int s) {
    Qt::KeyboardModifiers m;
    if (s & shift::Shift) m |= Qt::ShiftModifier;
    if (s & shift::Ctrl) m |= Qt::ControlModifier;
    if (s & shift::Alt) m |= Qt::AltModifier;
    return m;
}

// Returns 0 for a key that no range or table covers.
int toVirtualKey(int key, Qt::KeyboardModifiers modifiers) {
    // Must come before the general lookups, because Qt gives a keypad key the same code as its
    // main-keyboard twin: a keypad 5 becomes vk::Numpad0 + 5 here but would be 53 below. Keypad
    // keys not matched here, such as Enter, fall through to the general tables.
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::Numpad0 + (key - Qt::Key_0);
        for (const auto& p : kKeypad)
            if (p.qt == key) return p.vk;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 65 ... 90
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;  // 48 ... 57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + (key - Qt::Key_F1);
    for (const auto& p : kKeys)
        if (p.qt == key) return p.vk;
    for (const auto& p : kPunctuation)
        if (p.qt == key) return p.vk;
    return 0;
}

int toVirtualKey(const QKeyEvent& event) {
    return toVirtualKey(event.key(), event.modifiers());
}

// Gives the character code of the key press, or 0 when it has none.
int toKeyAscii(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) {
        // Enter, Escape and Backspace carry their control characters under the runtime even without text.
        switch (event.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return 13;
            case Qt::Key_Escape:
                return 27;
            case Qt::Key_Backspace:
                return 8;
            case Qt::Key_Tab:
                return 9;
            default:
                return 0;
        }
    }
    bool lossy = false;
    // Only the first UTF-16 unit counts. A character that does not survive the conversion gives 0
    // rather than a substitute character.
    const QByteArray bytes = compat::toAnsi(QStringView(text).left(1), &lossy);
    if (bytes.isEmpty() || lossy) return 0;
    // The cast keeps the upper half of the code page positive: byte 0xE9 gives 233, not -23 where
    // char is signed.
    return static_cast<unsigned char>(bytes[0]);
}

// The modifiers pointer may be null. Otherwise it is always written, and the keypad mark is the
// only one ever set, so shift keys have to come from toQtModifiers.
int toQtKey(int virtualKey, Qt::KeyboardModifiers* modifiers) {
    if (modifiers) *modifiers = {};
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    // The range spans 24 keys, F1 to F24, matching toVirtualKey.
    if (virtualKey >= vk::F1 && virtualKey <= vk::F1 + 23) return Qt::Key_F1 + (virtualKey - vk::F1);
    if (virtualKey >= vk::Numpad0 && virtualKey <= vk::Numpad0 + 9) {
        if (modifiers) *modifiers = Qt::KeypadModifier;
        return Qt::Key_0 + (virtualKey - vk::Numpad0);
    }
    for (const auto& p : kKeypad)
        if (p.vk == virtualKey) {
            // Without this mark the key would not translate back to the same code: Key_Plus alone
            // becomes vk::OemPlus, and with it vk::Add.
            if (modifiers) *modifiers = Qt::KeypadModifier;
            return p.qt;
        }
    for (const auto& p : kKeys)
        if (p.vk == virtualKey) return p.qt;
    for (const auto& p : kPunctuation)
        if (p.vk == virtualKey) return p.qt;
    // A code without a match gives Key_unknown, unlike the 0 that toVirtualKey returns.
    return Qt::Key_unknown;
}

}  // namespace oxl::os
