// The display mirrored to LCDd, the Linux LCD daemon, so that a display LCDd
// drives (USB, I2C, serial) shows what the emulated glass shows, whatever
// kind of display is attached (through the attachment table's glass dump).
//
// LCDd's client protocol: "hello", its "connect ... lcd wid W hgt H" answer,
// then a client name, one screen in the foreground and one string widget per
// line of the glass, each set again only when its line changed. Text goes
// in braces with "{", "}" and "\" escaped; characters outside ASCII become
// the nearest ASCII one, or '?'.
//
// The mirror is an interrupt source: it looks at the glass at the interrupt
// points between operations, when the device registers changed, so it sends
// no more often than the display changes and costs nothing while the
// display stands still. LCDd not there, or going away, gives one console
// line; the jukebox goes on, and the mirror tries again every few seconds
// (a deadline on the platform clock, never a loop).
#pragma once

#include <cstdint>
#include <string>

// Starts mirroring to LCDd at `host`:`port`. With `turnFile` (beside a
// shared machine file) only one program of the machine mirrors at a time:
// the others stand by silently and take over, at their next try, once it
// ends. velk waits while an outside program runs, so the resident velktsr,
// which stays live, is the one to mirror while it is there.
void LcddMirrorStart(const std::string& host, uint16_t port, const std::string& turnFile = "");
// Stops it and closes the connection (tests; a program's end closes it too).
void LcddMirrorStop();
// Whether the screen is up on LCDd now.
bool LcddMirrorShowing();

// How often a lost LCDd is tried again, on the platform clock.
constexpr uint64_t kLcddRetryUs = 5000000;

// A text as one argument of the protocol: in braces, with "{", "}" and "\"
// escaped by a backslash.
std::string LcddQuote(const std::string& text);
// The ASCII character nearest to `cp` as a small display shows it, '?' when
// there is none; custom characters (shown as circled digits) become '#'.
char LcddNearestAscii(char32_t cp);
// A line of the glass as UTF-8 turned into ASCII, cut to `width` characters.
std::string LcddAsciiLine(const std::string& utf8, uint16_t width);
// The width and height of LCDd's display from its answer to "hello"; false
// when the line is no such answer.
bool LcddParseGreeting(const std::string& line, uint16_t& width, uint16_t& height);
