// The running jukebox as velkweb's page sees it, read from the machine
// block.
#include "tools/velkweb/web_state.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/displays/glass_view.h"
#include "platform/bios/console.h"
#include "platform/bios/screen_view.h"
#include "platform/host/host.h"
#include "platform/host/host_clock.h"
#include "platform/machine/machine.h"
#include "tools/velkview/snapshot.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, uint8_t byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

bool WebJukeboxRunning(const std::string& machine) {
  std::string text;
  if (!HostReadWholeFile(machine + ".velk", text)) return false;
  int pid = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || pid > 99999999) break;
    pid = pid * 10 + (c - '0');
  }
  uint64_t start = 0;
  return pid > 0 && HostProcessLook(pid, start) == HostProcessState::kRunning;
}


uint64_t WebMark() {
  // The glass's own mark, and FNV-1a over the screen's characters and
  // colours and the cursor's place.
  uint64_t h = MachineGlassMark(0);
  const MachineBlock& m = Machine();
  for (size_t i = 0; i < size_t(kTextCols) * kConRows * 2; ++i) h = (h ^ m.text[i]) * 1099511628211ull;
  for (size_t i = 0; i < 2; ++i) h = (h ^ m.bda[kBdaCursorPos + i]) * 1099511628211ull;
  return h;
}

std::string WebJsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      AppendHex(out, u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string WebStateJson(bool running, size_t digits) {
  if (!running) return "{\"running\":false}";
  std::string out = "{\"running\":true,\"remote\":";
  out += digits != 0 ? "true" : "false";
  GlassRecord glass;
  if (AttachmentFillGlass(glass, 0)) {
    // The cells without the cursor: the page draws the cursor and its blink.
    GlassRecord plain = glass;
    plain.cursorLine = plain.cursorColumn = 0;
    std::string cells;
    for (int line = 1; line <= plain.lines; ++line) {
      for (int column = 1; column <= plain.columns; ++column) {
        uint8_t rows[8];
        SnapshotCellRows(plain, line, column, rows);
        for (uint8_t r : rows) AppendHex(cells, r);
      }
    }
    out += ",\"glass\":{\"label\":" + WebJsonString(glass.label) + ",\"lines\":" + std::to_string(glass.lines) +
           ",\"columns\":" + std::to_string(glass.columns) + ",\"cells\":\"" + cells + "\",\"cursor\":[" +
           std::to_string(glass.cursorLine) + "," + std::to_string(glass.cursorColumn) +
           "],\"underline\":" + (glass.cursorOn ? "true" : "false") + ",\"blink\":" +
           (glass.blinkOn ? "true" : "false") + "}";
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    out += ",\"text\":" + WebJsonString(utf8);
  } else {
    out += ",\"glass\":null,\"text\":\"\"";
  }
  const MachineBlock& m = Machine();
  out += ",\"screen\":{\"rows\":[";
  std::string colours;
  for (int row = 0; row < kConRows; ++row) {
    std::string text;
    for (int column = 0; column < kTextCols; ++column) {
      const size_t at = (size_t(row) * kTextCols + size_t(column)) * 2;
      text += Cp437ToUtf8(m.text[at]);
      AppendHex(colours, m.text[at + 1]);
    }
    out += (row ? "," : "") + WebJsonString(text);
  }
  out += "],\"colours\":\"" + colours + "\",\"cursor\":[" + std::to_string(m.bda[kBdaCursorPos + 1]) + "," +
         std::to_string(m.bda[kBdaCursorPos]) + "]}}";
  return out;
}
