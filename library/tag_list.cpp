// The tag list of genre groups and play options. The window follows the
// cursor like the scan's folder browser: the cursor entry on the top line,
// except near the end of a list at least as long as the display, where the
// last LcdLines entries stay in view.
#include "library/tag_list.h"

#include <string>

#include "config/settings.h"
#include "config/state.h"
#include "display/lcd.h"
#include "platform/machine/clock.h"
#include "platform/machine/wait.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace {

// Custom character 2 of the loaded set marks a tagged entry.
constexpr char kTagMark = 2;

void TagListDraw(const TagEntry* list, int count, int cursor) {
  LcdClear();
  const int lines = LcdLines;
  const int top = count >= lines && cursor > count - lines + 1 ? count - lines + 1 : cursor;
  for (int k = 1; k <= lines; ++k) {
    const int entry = top + k - 1;
    if (entry > count) {
      LcdWriteLine(uint8_t(k), Spaces(LcdLength));
      continue;
    }
    const TagEntry& e = list[entry - 1];
    std::string prefix(1, entry == cursor ? '>' : ' ');
    prefix += e.tagged ? kTagMark : ' ';
    LcdWriteLine(uint8_t(k), prefix + e.name);
  }
}

}  // namespace

void TagList(TagEntry* list, int count) {
  const SettingsRecord& s = Settings;
  // An empty list has no entry to move to or toggle; it can only be left.
  if (list == nullptr || count < 0) count = 0;
  LcdCursorOff();
  int cursor = 1;
  TagListDraw(list, count, cursor);
  uint8_t key;
  do {
    key = ' ';
    if (KeyWaiting()) key = KeyRead();
    if (count > 0) {
      if (key == s.EnterChar) {
        list[cursor - 1].tagged = !list[cursor - 1].tagged;
        TagListDraw(list, count, cursor);
      }
      if (key == s.UpChar) {
        cursor = cursor == 1 ? count : cursor - 1;
        TagListDraw(list, count, cursor);
      }
      if (key == s.DownChar) {
        cursor = cursor == count ? 1 : cursor + 1;
        TagListDraw(list, count, cursor);
      }
    }
    Delay(10);
    LcdDrawStatusPanel();
  } while (key != s.ExitChar);
  StateSave();
}
