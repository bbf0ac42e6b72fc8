#pragma once

// The ESC/POS commands the till's builders send, byte for byte.
#include <QByteArray>

namespace velbay::escpos {

inline QByteArray initialise()
{
    return QByteArray("\x1b\x40", 2);
}
// ESC t n: the character table that the text that follows is encoded in (printer_code_page.h).
inline QByteArray codeTable(char table)
{
    return QByteArray("\x1b\x74", 2) + table;
}
// Double width and height, or normal.
inline QByteArray characterSize(bool large)
{
    return large ? QByteArray("\x1d\x21\x11", 3) : QByteArray("\x1d\x21\x00", 3);
}
// Pin 2, 50 ms on, 250 ms off.
inline QByteArray cashDrawerKick()
{
    return QByteArray("\x1b\x70\x00\x32\xfa", 5);
}
inline QByteArray alignCentre()
{
    return QByteArray("\x1b\x61\x01", 3);
}
inline QByteArray alignLeft()
{
    return QByteArray("\x1b\x61\x00", 3);
}
inline QByteArray bold(bool on)
{
    return on ? QByteArray("\x1b\x45\x01", 3) : QByteArray("\x1b\x45\x00", 3);
}
// ESC ! n: 0x30 double height and width, 0x10 double height, 0x00 normal.
inline QByteArray printMode(char mode)
{
    return QByteArray("\x1b\x21", 2) + mode;
}
// Three line feeds, then feed and partial cut: the end of every job.
inline QByteArray feedAndCut()
{
    return QByteArray("\x0a\x0a\x0a\x1d\x56\x42\x00", 7);
}

}  // namespace velbay::escpos
