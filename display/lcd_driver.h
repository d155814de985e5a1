// What a display driver offers the display front (display/lcd.h): one record
// of operations per display kind. The drivers fill it in and the front
// dispatches through it, so a driver needs nothing of the front itself.
#pragma once

#include <cstdint>
#include <string>

// A null entry is an operation the kind does not have: the front then
// touches no hardware for it (the screen mirror still works). `useSize` gets
// the display's lines and length once the configuration is read, for drivers
// whose wiring depends on the size. `gotoXY` gets the line length too, for
// drivers that address the glass by a linear position. `writeLine` is for a
// driver with a line command of its own; without it a line is written as a
// go-to and text.
struct LcdDriver {
  void (*readConfig)(const std::string& section);
  void (*useSize)(uint8_t lines, uint8_t length);
  void (*init)();
  void (*clear)();
  void (*gotoXY)(uint8_t line, uint8_t column, uint8_t length);
  void (*writeChar)(uint8_t c);
  void (*writeLine)(uint8_t line, const std::string& text);
  void (*defineChar)(uint8_t n, const uint8_t rows[8]);
  void (*cursorOn)();
  void (*cursorOff)();
  void (*displayOff)();
  void (*close)();
};
