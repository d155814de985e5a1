// Text lines over DOS file handles: CR LF, CR alone or (in a file without any
// CR) LF line ends, Ctrl-Z as the end of the text, lines cut at a maximum.
#include <algorithm>

#include "platform/dos/dos_internal.h"

using namespace dos_internal;

namespace {

// -1 at the end of the file, -2 on a read error. The bytes come from the
// read-ahead buffer, refilled at the file position when it runs out.
int PeekByte(OpenFile& f) {
  if (f.pos < f.bufStart || f.pos >= f.bufStart + f.bufLen) {
    const long got = HostFsReadAt(f.fd, f.buffer.data(), f.buffer.size(), f.pos);
    f.bufStart = f.pos;
    f.bufLen = 0;
    if (got < 0) return -2;
    f.bufLen = uint32_t(got);
    if (got == 0) return -1;
  }
  return f.buffer[size_t(f.pos - f.bufStart)];
}

// A file with no CR before its end (or its Ctrl-Z) was written with LF line
// ends. The file is looked at once, at its first line read; a file that
// cannot be read keeps the DOS rule.
uint8_t LearnLineEnd(OpenFile& f) {
  std::array<uint8_t, kLineBufferBytes> chunk;
  for (int64_t at = 0;;) {
    const long got = HostFsReadAt(f.fd, chunk.data(), chunk.size(), at);
    if (got < 0) return kLineEndCr;
    if (got == 0) return kLineEndLf;
    const uint8_t* begin = chunk.data();
    const uint8_t* end = begin + got;
    const uint8_t* hit = std::find_if(begin, end, [](uint8_t c) { return c == '\r' || c == 26; });
    if (hit != end) return *hit == '\r' ? kLineEndCr : kLineEndLf;
    at += got;
  }
}

}  // namespace

bool DosReadLine(DosHandle h, std::string& line, size_t max) {
  EnsureReady();
  line.clear();
  OpenFile* f = FileOf(h);
  if (f == nullptr) return Refuse(kDosInvalidHandle);
  if (f->mode == kOpenWrite) return Refuse(kDosAccessDenied);
  gError = kDosOk;
  if (f->textEnd) return false;
  if (f->lineEnd == kLineEndUnknown) f->lineEnd = LearnLineEnd(*f);
  const uint8_t endByte = f->lineEnd == kLineEndLf ? '\n' : '\r';
  bool any = false;
  for (;;) {
    const int c = PeekByte(*f);
    if (c == -2) return Refuse(kDosReadFault);
    if (c == -1) return any;
    ++f->pos;
    if (c == 26) {
      f->textEnd = true;
      return any;
    }
    any = true;
    if (c == endByte) {
      if (c == '\r') {
        const int next = PeekByte(*f);
        if (next == -2) return Refuse(kDosReadFault);
        if (next == '\n') ++f->pos;
      }
      return true;
    }
    if (line.size() < max) line.push_back(char(c));
  }
}

bool DosWriteLine(DosHandle h, std::string_view text) {
  std::string out(text);
  out += "\r\n";
  return DosWrite(h, out.data(), uint32_t(out.size())) == int32_t(out.size());
}
