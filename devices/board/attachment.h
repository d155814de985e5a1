// What can hang on a port of the small PC. Every kind of device is one const
// record of hooks, and one table holds them all: the settings check, the
// machine set-up, the port registers and the dumps all go through it, so a
// new device is one new record and one line in the table.
//
// A port setting (VELK_LPT1 .. VELK_LPT3) names a record and, after a colon,
// the record's own value: "hd44780", "ppdev:/dev/parport0", "none".
//
// Parallel ports hand the device every data and control write (after the
// port latched the value) and ask it for the status lines and the data lines
// it reads back. Serial ports (COM1-COM4, for receivers, serial display
// modules and pass-through lines) hand the device every byte the UART sends,
// every change of its modem-control lines, and ask it for a byte it sends
// back; time passing reaches both through `tick`. A hook left empty means
// the device does nothing there (reads then see the port's own default).
#pragma once

#include <cstdint>
#include <string>

struct GlassRecord;

enum : uint8_t {
  kAttachParallel = 1,  // may hang on LPT1-LPT3
  kAttachSerial = 2,    // may hang on COM1-COM4
};

// A record names only the hooks its device has; the others stay null.
struct Attachment {
  const char* name;   // as the setting names it
  const char* form;   // how a setting value for it is written, for messages
  uint8_t ports;      // kAttachParallel | kAttachSerial
  bool single = false;        // at most one of it on the whole machine (one glass)

  // Checks the text after "name:" ("" when there is no colon); false with
  // what was expected instead.
  bool (*parse)(const std::string& arg, std::string& expected) = nullptr;
  // Machine settings of its own beyond the port value (VELK_LCD ...),
  // checked whatever hangs on the ports; false with a message.
  bool (*checkSettings)(std::string& error) = nullptr;

  // Puts the device on port `port` (LPT or COM number from 1), whose
  // registers already hold their start values; false with a message.
  bool (*attach)(uint8_t port, const std::string& arg, std::string& error) = nullptr;
  void (*detach)(uint8_t port) = nullptr;

  // Parallel port: the value just written to the data or control register.
  void (*writeData)(uint8_t port, uint8_t value) = nullptr;
  void (*writeControl)(uint8_t port, uint8_t value) = nullptr;
  // Parallel port: the status register, and the data lines as read back.
  uint8_t (*readStatus)(uint8_t port, uint8_t latched) = nullptr;
  uint8_t (*readData)(uint8_t port, uint8_t latched) = nullptr;

  // Serial port: a byte the UART put on the line, the modem-control lines
  // as it drives them now (bit 0 DTR, bit 1 RTS), and a byte the device puts
  // on the line towards the UART, if one is due now.
  void (*serialWrite)(uint8_t port, uint8_t byte) = nullptr;
  void (*serialModemControl)(uint8_t port, uint8_t lines) = nullptr;
  bool (*serialRead)(uint8_t port, uint8_t& byte) = nullptr;

  // Time has moved on to `nowUs` (the platform clock).
  void (*tick)(uint8_t port, uint64_t nowUs) = nullptr;

  // What its glass shows, one line each ended by LF: as its bytes
  // (display.txt) and through the device's own character set as UTF-8
  // (display.utf8.txt). False when it shows nothing now.
  bool (*dumpGlass)(std::string& bytes, std::string& utf8) = nullptr;

  // What its glass shows now (`nowMs` on the platform clock, for the blink
  // of the cursor), for the live view on a terminal. False when it shows
  // nothing.
  bool (*fillGlass)(GlassRecord& glass, uint64_t nowMs) = nullptr;
};

// The table. Index 0 is "none"; a port's attachment is kept in the machine
// block as its index, so every program of one machine reads the same.
const Attachment* AttachmentAt(uint8_t index);
uint8_t AttachmentCount();
uint8_t AttachmentIndex(const Attachment& a);
const Attachment& AttachmentNone();
const Attachment* AttachmentNamed(const std::string& name);

// The machine settings of the ports.
extern const char* const kLptSetting[3];   // VELK_LPT1 .. VELK_LPT3
extern const char* const kComSetting[4];   // VELK_COM1 .. VELK_COM4

// A port setting's value split and checked against the table: the record
// and its own value. "" means none. False with a message naming `setting`
// and the values a port of `portKind` takes.
bool AttachmentParse(const char* setting, const std::string& value, uint8_t portKind, const Attachment*& which,
                     std::string& arg, std::string& error);

// Every device setting of the machine settings record: the port values and
// each record's own settings; false with one line naming the setting.
bool AttachmentCheckSettings(std::string& error);
// Which glass is shown. The displays whose glass shows something come in
// the glass order: the records on LPT1-LPT3, then the table's (a shared
// machine file may still hold the glass of a display an earlier run had).
// Of them the one shown is the display written last (its record's stamp in
// the device area); when none has been written since power-on, the first.
// Another display, blank because nothing drives it, is shown only through
// the `...At` forms, which go through every glass in that order.
//
// A display's record marks each write it takes (its port's write hooks).
void AttachmentGlassWritten(const Attachment& a);
// Its stamp: 0 when not written since power-on; of two, the greater was
// written later.
uint64_t AttachmentGlassStamp(const Attachment& a);

// The glass shown: bytes and UTF-8 (empty when none shows).
void AttachmentDumpGlass(std::string& bytes, std::string& utf8);
// The glass shown, for the live view; false when none.
bool AttachmentFillGlass(GlassRecord& glass, uint64_t nowMs);

// Glass `n` (from 0) of every display that shows one, in the glass order;
// false past the last.
bool AttachmentDumpGlassAt(uint8_t n, std::string& bytes, std::string& utf8);
bool AttachmentFillGlassAt(uint8_t n, GlassRecord& glass, uint64_t nowMs);

// For a display module's record: its size from velklcd.cfg's [LCD Settings]
// (`file`, null when there is none), VELK_LCD over it; 1 to 4 lines of 1 to
// 40 characters, else 4x20.
struct IniScanFile;
void AttachmentGlassSize(const IniScanFile* file, uint8_t& lines, uint8_t& length);

// The records of today's devices, in the files of their folders under
// devices/ (displays/, serial/, board/attach_ppdev.cpp).
extern const Attachment kAttachNone;
extern const Attachment kAttachHd44780;
extern const Attachment kAttachPpdev;
extern const Attachment kAttachSerpar;
extern const Attachment kAttachVfd;
extern const Attachment kAttachGameboy;
extern const Attachment kAttachLcdSerial;
extern const Attachment kAttachIrman;
extern const Attachment kAttachX10;
extern const Attachment kAttachTty;
extern const Attachment kAttachLirc;
