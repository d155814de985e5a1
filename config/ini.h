// Reader of the bracketed-section configuration files (VELK.CFG,
// velkmenu.cfg, velklcd.cfg, velklang.cfg, fileinfo.cfg, velktsr.cfg).
//
// One file is bound at a time. There is no cache: every read starts again
// at the first line, so reads are independent and may come in any order.
// Missing files, sections and keys are never errors; they read as empty, 0
// or false.
#pragma once

#include <cstdint>
#include <string>

bool IniOpen(const std::string& fileName);
void IniClose();
std::string IniReadString(const std::string& section, const std::string& key);
int16_t IniReadInt(const std::string& section, const std::string& key);
bool IniReadBool(const std::string& section, const std::string& key);

// The conversion IniReadInt applies to a value: decimal or "$" hexadecimal,
// taken as 32 bits and cut to its low 16; anything malformed gives 0.
int16_t IniValueToInt(const std::string& value);

// When set, called with the bound file's name, the section and the key of
// every read; the configuration checker's tests compare its table of keys
// with what the programs read through it.
using IniReadHook = void (*)(const std::string& file, const std::string& section, const std::string& key);
extern IniReadHook IniReadObserver;

// Back to the state at program start (the simulated PC calls it before each test).
void IniReset();
