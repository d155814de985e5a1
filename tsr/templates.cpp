// Display line templates: the tokens a template names, the fourteen numbered
// layouts, centring, the rotation of a line's alternatives, scrolling back
// and forth, and the reset at a new song or list selection.
#include <string>

#include "display/lcd.h"
#include "tsr/tsr.h"

// Both arrays are indexed by line number minus 1. The keyboard handler writes to them as well,
// changing layout codes and scroll states between or during refreshes.
DisplayLine TsrLines[4];
ScrollState TsrScroll[4];

// Accepts leading blanks, a sign and "$" for hexadecimal; any other character makes the whole
// result 0. LineStart relies on this: "5" becomes layout 5, while "%FNM" becomes 0 and stays a
// template.
int16_t TsrTextToInt(const TsrText& t) {
  int i = 1;
  while (t.At(i) == ' ') ++i;
  bool negative = false;
  if (t.At(i) == '+' || t.At(i) == '-') negative = t.At(i++) == '-';
  int base = 10;
  if (t.At(i) == '$') {
    base = 16;
    ++i;
  }
  if (i > t.len) return 0;
  int64_t v = 0;
  for (; i <= t.len; ++i) {
    const char c = t.At(i);
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    v = v * base + d;
    // Stopping here keeps v far from the 64-bit limit, however many digits follow.
    if (v > 0xFFFFFFFFll) return 0;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || (base == 10 && v > INT32_MAX)) return 0;
  // Only the low 16 bits are returned, so "$FFFF" gives -1 and "44100" gives -21436. A caller that
  // wants the unsigned value casts it back.
  return int16_t(uint16_t(uint32_t(v)));
}

TsrText TsrNumberText(uint32_t value) {
  char digits[10];
  int n = 0;
  // The digits come out lowest first and are added in reverse. The body runs once even for 0,
  // which gives "0", and ten places hold the largest 32-bit value.
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  TsrText t;
  while (n) t.Add(digits[--n]);
  return t;
}

namespace {

// The number of two token characters, 0 when they are no number.
int TwoDigits(char a, char b) {
  TsrText t;
  t.Add(a);
  t.Add(b);
  return TsrTextToInt(t);
}

bool Named(const char token[3], const char* name) {
  return token[0] == name[0] && token[1] == name[1] && token[2] == name[2];
}

}  // namespace

// Blanks are added by turns, in front when the length is even and behind when it is odd: "abc" on
// a line of 8 gets two in front and three behind. A longer text comes back whole, so that
// LineScroll can still move through it; LineFit is the one that cuts.
TsrText LineCenter(const TsrText& text) {
  TsrText t = text;
  while (t.len < LcdLength && t.len < TsrText::kMax) {
    if (t.len % 2 == 0) {
      TsrText r(" ");
      r.Add(t);
      t = r;
    } else {
      t.Add(' ');
    }
  }
  return t;
}

TsrText LineFit(const TsrText& text) {
  TsrText t = text;
  t.Cut(LcdLength);
  return LineCenter(t);
}

// Exact names are tested before the forms with a number, so "IAL" is not taken for an information
// number. A token that matches nothing gives an empty text.
TsrText TokenValue(const char token[3]) {
  TsrText v;
  if (Named(token, "M3U")) v = PlayerPosition();
  else if (Named(token, "MSU")) v = PlayerSongNumber();
  else if (Named(token, "FNM")) v = PlayerFileName();
  else if (Named(token, "IAL")) v = PlayerInfoAll;
  else if (Named(token, "DIR")) v = PlayerFolderName();
  else if (Named(token, "ADA")) v = RtcDate(false);
  else if (Named(token, "EDA")) v = RtcDate(true);
  else if (Named(token, "DOW")) v = RtcDayName();
  else if (token[0] == 'I') {
    const int nn = TwoDigits(token[1], token[2]);
    // TwoDigits also gives 0 for characters that are no number, so such a token shows the file
    // name just as "I00" does.
    if (nn == 0) v = PlayerFileName();
    else if (nn >= 1 && nn <= 6) v = PlayerInfoText(nn);
  } else if (token[0] == 'Y' || token[0] == 'Z') {
    const int nn = TwoDigits(token[1], token[2]);
    if (nn > 0) v = ScreenTextToBar(uint8_t(nn), token[0] == 'Y' ? 2 : 13);
  } else if (Named(token, "FTM")) v = PlayerTime();
  else if (Named(token, "STM")) v = PlayerShortTime();
  else if (Named(token, "SMP")) v = PlayerSampleRate();
  else if (Named(token, "CDC")) v = PlayerCodec();
  else if (Named(token, "CPU")) v = PlayerCpu();
  else if (Named(token, "BRT")) v = PlayerBitrate();
  else if (Named(token, "VLM")) v = PlayerVolume();
  else if (Named(token, "MTR")) v = PlayerMeter();
  else if (Named(token, "ST1")) v = PlayerStatus1();
  else if (Named(token, "ST2")) v = PlayerStatus2();
  else if (Named(token, "TIM")) v = RtcTime(false);
  else if (Named(token, "T24")) v = RtcTime(true);
  else if (Named(token, "BRW")) v = PlayerListEntry();
  else if (token[0] == 'E' && token[1] == 'Q') {
    if (token[2] == '1') v = PlayerBars(21, 1, 8, LcdLength);
    else if (token[2] == '2') v = PlayerBars(22, 8, 16, LcdLength);
  }
  // This runs after the chain above for each token starting with E. "EDA" and "EQ1" reach the last
  // branch, where their letters read as 0, so the value already found is kept.
  if (token[0] == 'E') {
    if (token[1] == '4') {
      // Each token covers a quarter of the sixteen spectrum rows, with n = 1 at the top. The lower
      // three start on the last row of the one above, so they span five rows and need mode 42,
      // while the first spans four and uses mode 41.
      static const uint8_t kMode[4] = {41, 42, 42, 42};
      static const uint8_t kFirst[4] = {1, 4, 8, 12};
      static const uint8_t kLast[4] = {4, 8, 12, 16};
      const int n = token[2] - '0';
      v = n >= 1 && n <= 4 ? PlayerBars(kMode[n - 1], kFirst[n - 1], kLast[n - 1], LcdLength) : TsrText();
    } else if (token[1] == '3') {
      static const uint8_t kFirst[3] = {1, 6, 11};
      static const uint8_t kLast[3] = {6, 11, 16};
      const int n = token[2] - '0';
      v = n >= 1 && n <= 3 ? PlayerBars(31, kFirst[n - 1], kLast[n - 1], LcdLength) : TsrText();
    } else {
      // The number is the count given to PlayerBars, so "E08" draws seven bars. Numbers starting
      // with 3 or 4 never get here, because the branches above take them.
      const int nn = TwoDigits(token[1], token[2]);
      if (nn > 0) v = PlayerBars(11, 1, 16, uint8_t(nn));
    }
  }
  return v;
}

TsrText PresetLayout(uint8_t code) {
  TsrText t;
  switch (code) {
    case 1:
      if (PlayerArtist.len) {
        t = PlayerArtist;
        t.Add(" - ");
      }
      t.Add(PlayerTitle);
      break;
    case 2:
      t.Add(' ');
      t.Add(PlayerShortTime());
      t.Add(" Vol:");
      t.Add(PlayerVolume());
      t.Cut(30);
      break;
    case 3:
      t = PlayerShortTime();
      t.Add(' ');
      t.Add(PlayerPosition());
      break;
    case 4: t = PlayerMeter(); break;
    case 5: {
      const TsrText time = PlayerShortTime();
      // A time such as "1:23" is padded to five characters, so the bars do not shift when the
      // minutes reach two digits.
      if (time.len < 5) t.Add(' ');
      t.Add(time);
      t.Add(' ');
      // The count leaves room for the time and the bit rate. On a line of 20 it is 8, which gives
      // seven bars: 5 + 1 + 7 + 1 characters, and "192kb" brings the text to 19.
      t.Add(PlayerBars(11, 1, 16, uint8_t(LcdLength - 12)));
      t.Add(' ');
      t.Add(PlayerBitrate());
      return t;  // the only layout that is not centred
    }
    case 6: t = PlayerTime(); break;
    case 7: {
      const TsrText pos = PlayerPosition();
      // The number is shown only when the position is something other than "1/1" or "0/0".
      // Position "3/12" puts "03 " before the title.
      if (!pos.Is("1/1") && !pos.Is("0/0")) {
        TsrText number;
        for (int i = 1; i <= pos.len && pos.At(i) != '/'; ++i) number.Add(pos.At(i));
        if (number.len < 2) t.Add('0');
        t.Add(number);
        t.Add(' ');
      }
      t.Add(PlayerTitle);
      break;
    }
    case 8: t = PlayerInfoAll; break;
    case 9: t = PlayerArtist; break;
    case 10: t = PlayerTitle; break;
    case 11: t = PlayerAlbum; break;
    case 12: t = PlayerYear; break;
    case 13: t = PlayerGenre; break;
    case 14: t = PlayerComment; break;
    default: break;  // codes above 14 select no layout
  }
  return LineCenter(t);
}

TsrText LineExpand(uint8_t line) {
  const DisplayLine& l = TsrLines[line - 1];
  // Before the first reset current is 0, and the first alternative is used then.
  const uint8_t current = l.current >= 1 && l.current <= 4 ? l.current : 1;
  const LineAlternative& alt = l.alternatives[current - 1];
  const uint8_t code = alt.code;  // the keyboard may change it at any time: read once
  if (code > 0) return PresetLayout(code);
  TsrText out;
  const TsrText& tpl = alt.text;
  // Ordinary characters are copied; "%" and the three characters after it are replaced by the
  // token's value. Letters are put in upper case here because Named compares exactly.
  for (int i = 1; i <= tpl.len;) {
    if (tpl.At(i) != '%') {
      out.Add(tpl.At(i++));
      continue;
    }
    // A token cut short by the end of the template names nothing.
    char token[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      char c = tpl.At(i + 1 + k);
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      token[k] = c;
    }
    i += 4;
    if (token[2] != 0) out.Add(TokenValue(token));
  }
  return LineCenter(out);
}

// Returns the text from the current start position, and TsrWriteLine cuts it to the line. With 20
// characters on a line of 16 the position runs from 1 to 5 and back, resting at both ends. A text
// that fits, or a line with scrolling off, passes through and leaves the state alone.
TsrText LineScroll(uint8_t line, const TsrText& text) {
  ScrollState& s = TsrScroll[line - 1];
  const int L = LcdLength;
  if (!s.enabled || text.len <= L) return text;
  const int16_t D = TsrSettings.ScrollDelay;
  const int16_t P = TsrSettings.ScrollPause;
  // The position moves only when tick is 0, so a delay of 4 gives one move in four calls. A delay
  // of 0 or 1 moves on each call.
  if (s.tick >= D) s.tick = 0;
  auto dec = [](int16_t v) { return int16_t(uint16_t(v) - 1); };
  if (s.tick == 0) {
    if (s.direction == 1) {
      ++s.position;
      // The position has gone one past the end, so both branches step it back. The pause counts
      // down once per move, and the direction turns when it reaches 1.
      if (s.position > text.len - L + 1) {
        if (s.pause == 0) s.pause = P;
        if (s.pause == 1) {
          s.direction = 2;
          --s.position;
          s.pause = 0;
        } else {
          s.pause = dec(s.pause);
          --s.position;
        }
      }
    } else {
      --s.position;
      if (s.position == 0) {
        // The rest at the start is shorter after a pass back: with P = 3 it is 3 / 2 + 1 = 2
        // moves. The added 1 keeps it from being 0.
        if (s.pause == 0) s.pause = int16_t(P / 2 + 1);
        if (s.pause == 1) {
          s.direction = 1;
          ++s.position;
          s.pause = 0;
        } else {
          s.pause = dec(s.pause);
          ++s.position;
        }
      }
    }
  }
  s.tick = int16_t(s.tick + 1);
  return text.From(s.position);
}

namespace {

void ScrollRestart(uint8_t line, bool enabled) {
  ScrollState& s = TsrScroll[line - 1];
  s.enabled = enabled;
  s.position = 1;
  // Moving back from position 1 runs into the start at once, so LineScroll first uses up the pause
  // below and then turns forward. The beginning of the text is thus held before it starts to move.
  s.direction = 2;
  s.pause = TsrSettings.ScrollPause;
  s.tick = 0;
}

}  // namespace

void LineAdvance(uint8_t line) {
  DisplayLine& l = TsrLines[line - 1];
  if (l.count <= 1) return;
  // An alternative with time 3 is left on the fourth call: three calls count down to 0 and the
  // next one switches.
  if (l.countdown != 0) {
    --l.countdown;
    return;
  }
  l.current = uint8_t(l.current + 1);
  if (l.current > l.count || l.current < 1) l.current = 1;
  const LineAlternative& alt = l.alternatives[l.current - 1];
  l.countdown = alt.time;
  l.currentScroll = alt.scroll;
  ScrollRestart(line, alt.scroll);
}

// Codes are read again from the texts, which undoes layout changes made by key. Scrolling is off
// during this and is set from the first alternative at the end.
void LineStart(uint8_t line) {
  DisplayLine& l = TsrLines[line - 1];
  ScrollRestart(line, false);
  for (int j = 0; j < l.count && j < 4; ++j)
    l.alternatives[j].code = uint8_t(TsrTextToInt(l.alternatives[j].text));
  l.current = 1;
  l.currentScroll = l.alternatives[0].scroll;
  l.countdown = l.alternatives[0].time;
  TsrScroll[line - 1].enabled = l.currentScroll;
}

void LinesReset() {
  // With the remembered selection empty, BrowserView takes the next entry as new and redraws its
  // lines. It therefore stores the selection after calling this, not before.
  ListLastSelection.Clear();
  for (uint8_t i = 1; i <= LcdLines && i <= 4; ++i) LineStart(i);
  // Storing the opposite of the present state makes the next comparison with the real one find a
  // change.
  LastNumLock = !NumLockState();
  ScreenEcho = false;
  LcdClear();
}

namespace {

// One string of fixed capacity carries every line to the display front, so
// that the refresh step allocates nothing. Made before the program starts.
std::string ReservedLine() {
  std::string s;
  s.reserve(TsrText::kMax);
  return s;
}
// TsrWriteLine assigns at most kMax characters, so the reserved space is reused and never has to
// grow.
std::string gLineOut = ReservedLine();

}  // namespace

void TsrWriteLine(uint8_t line, const TsrText& text) {
  // The length comes from the text and not from a closing zero, so bar characters with code 0 from
  // PlayerBars are kept.
  gLineOut.assign(text.ch, text.len < LcdLength ? text.len : LcdLength);
  LcdWriteLine(line, gLineOut);
}
