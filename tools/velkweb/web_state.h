// What velkweb reads of the running jukebox, only ever looking: whether its
// velk runs, the emulated receiver's press length, a mark that changes with
// the glass or the text screen, and the state the page draws as one JSON
// text (the glass as the 5x8 dot rows of each cell, from the same ROM
// patterns and custom-character rows as velkview --snapshot; its text; the
// cursor; the 80x25 screen's characters and colours). Called from one
// thread only: the machine is read nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the velk of the machine file `machine` runs: its lock file (the
// machine file's name + ".velk") names a process that is there and not
// stopped.
bool WebJukeboxRunning(const std::string& machine);
// Changes with every change of the display's registers or the text screen.
uint64_t WebMark();
// The page's state: {"running":..., "remote":..., "glass":{...}, "text":...,
// "screen":{...}}; with `running` false only {"running":false}.
std::string WebStateJson(bool running, size_t digits);
// `text` as a JSON string, quotes included.
std::string WebJsonString(const std::string& text);
