// The table of velkview's button keys and the help rows that name them.
#include "tools/velkview/view_keys.h"

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "platform/bios/keyboard.h"

namespace {

// Turns keys into button codes of the remote and codes into the text of a press. A key takes the
// code of the first matching row of the table, and a digit without a row makes its own code.
// ViewReceiverDigits finds the press length that ViewPressHex is then given, and the help text
// goes through the same word wrap as any other text.
struct ViewKey {
  uint8_t scan;        // 0: any scan code
  uint8_t character;   // 0: any character (for the keys without one)
  uint16_t code;
};

constexpr ViewKey kKeys[] = {
    {kScanUp, 0, 0x0101},    {0, '8', 0x0101},        {kScanDown, 0, 0x0102},
    {0, '2', 0x0102},        {kScanEnter, 0, 0x0103}, {kScanLeft, 0, 0x0104},
    {0, '-', 0x0104},        {kScanBackspace, 0, 0x0104}, {kScanRight, 0, 0x0105},
    {0, 'n', 0x0105},        {0, 'p', 0x0106},
};

constexpr const char* kHelp =
    "Keys press the remote: Up/8 up, Down/2 down, Enter, Left/-/Bksp back, Right/n next song, p previous song, "
    "other digits 0-9; q or Esc leaves";

}  // namespace

uint16_t ViewButtonOfKey(uint8_t scan, uint8_t character) {
  for (const ViewKey& k : kKeys) {
    if (k.character != 0 && k.character == character) return k.code;
    // Keys without a character of their own (the arrows) come with 0 or E0h.
    if (k.character == 0 && k.scan == scan && (character == 0 || character == 0xE0 || k.scan == kScanEnter ||
                                                 k.scan == kScanBackspace))
      return k.code;
  }
  // The table comes first, so 8 and 2 never get here: they are up and down. '5' (35h) gives 0135h.
  if (character >= '0' && character <= '9') return uint16_t(0x0100 | character);
  return 0;
}

std::string ViewPressHex(uint16_t code, size_t digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex(digits < 4 ? 4 : digits, '0');
  // Fills from the right, lowest four bits first: 0105h at 12 digits is 000000000105.
  for (int k = 0; k < 4; ++k) hex[hex.size() - 1 - size_t(k)] = kHex[(code >> (4 * k)) & 0xF];
  return hex;
}

std::vector<std::string> ViewHelpRows(int width) { return ViewWrap(kHelp, width); }

std::vector<std::string> ViewWrap(const std::string& words, int width) {
  if (width < 8) width = 8;
  std::vector<std::string> rows;
  std::string row, word;
  // The added space ends the last word, so the loop needs no second copy of the row logic.
  const std::string text = words + " ";
  for (char c : text) {
    if (c != ' ') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    // The 1 is the joining space: at width 8, "abcd" and "efg" share a row (4+1+3), "abcd" and
    // "efgh" do not.
    if (!row.empty() && int(row.size() + 1 + word.size()) > width) {
      rows.push_back(row);
      row.clear();
    }
    if (!row.empty()) row += ' ';
    row += word.substr(0, size_t(width));
    word.clear();
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

size_t ViewReceiverDigits() {
  for (const UartRegs& com : Devices().com) {
    const Attachment* a = AttachmentAt(com.attached);
    if (!a) continue;
    const std::string name = a->name;
    if (name == "irman") return 12;
    if (name == "x10") return 6;
  }
  return 0;
}
