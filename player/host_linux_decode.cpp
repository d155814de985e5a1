// Host back end of the decoder: FFmpeg's libavformat and libavcodec decode
// the song, libswresample turns it into 16-bit stereo at the output's rate.
// The file is read through the DOS file services (a custom I/O context), so
// paths resolve as for every other program of the machine.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "player/vp_decode.h"

namespace {

constexpr int kIoBufferSize = 32768;
// A song read this far with no audio coming out of it is over: a file with
// gigabytes of zeros after its last frame would otherwise be read to its end,
// and FFmpeg's parsers give up (abort) once they have gathered 512 MB.
constexpr uint64_t kMaxBytesWithoutAudio = uint64_t(16) << 20;
// The rates a song may have: a header's rate beyond these (a damaged file
// may claim a gigahertz) would make the resampler build filters for many
// seconds, or fix the output at a rate no sound device has.
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 768000;

bool RateUsable(int rate) { return rate >= kMinRate && rate <= kMaxRate; }

struct Decoder {
  DosHandle file = kNoFile;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;       // made for the input below, at the first frame
  AVChannelLayout inLayout{};
  int inFormat = -1;
  int inRate = 0;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  uint32_t outRate = 0;
  bool inputEnded = false;   // no more packets: the decoder is being drained
  bool decoderEnded = false;
  bool frameHeld = false;      // gDec.frame holds a frame not converted yet
  bool lateRate = false;       // the decoder labels a frame with the rate before it
  bool bounded = false;         // past the headers (a tag may hold megabytes of pictures)
  uint64_t bytesSinceAudio = 0;
  bool tooLongWithoutAudio = false;
  std::string why;             // of the last failure
  // Converted samples not yet handed out.
  int16_t* pending = nullptr;
  int pendingFrames = 0;
  int pendingPos = 0;
  int pendingCap = 0;
};

Decoder gDec;

int IoRead(void*, uint8_t* buf, int size) {
  if (gDec.bounded && gDec.bytesSinceAudio >= kMaxBytesWithoutAudio) {
    gDec.tooLongWithoutAudio = true;
    return AVERROR_EOF;
  }
  int32_t n = DosRead(gDec.file, buf, uint32_t(size));
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  gDec.bytesSinceAudio += uint32_t(n);
  return n;
}

// Returns the new position, or -1 on failure. DOS offsets are 32-bit signed, so a larger one is
// refused rather than cut to a wrong position.
int64_t IoSeek(void*, int64_t offset, int whence) {
  // With AVSEEK_SIZE libavformat asks for the file's length and no move; the answer must leave the
  // position alone.
  if (whence & AVSEEK_SIZE) return DosFileSize(gDec.file);
  whence &= ~AVSEEK_FORCE;
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  uint8_t how = whence == SEEK_CUR ? kSeekCur : whence == SEEK_END ? kSeekEnd : kSeekSet;
  int32_t pos = DosSeek(gDec.file, int32_t(offset), how);
  return pos < 0 ? -1 : pos;
}

// Tag texts arrive as UTF-8; the screen shows code page 437. Letters outside
// plain ASCII become "?" except the few Latin-1 letters code page 437 has.
std::string Cp437(const char* utf8, size_t max) {
  std::string out;
  if (utf8 == nullptr) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  static const struct { uint16_t cp; uint8_t b; } kMap[] = {
      {0xC7, 0x80}, {0xFC, 0x81}, {0xE9, 0x82}, {0xE2, 0x83}, {0xE4, 0x84}, {0xE0, 0x85}, {0xE5, 0x86},
      {0xE7, 0x87}, {0xEA, 0x88}, {0xEB, 0x89}, {0xE8, 0x8A}, {0xEF, 0x8B}, {0xEE, 0x8C}, {0xEC, 0x8D},
      {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC9, 0x90}, {0xE6, 0x91}, {0xC6, 0x92}, {0xF4, 0x93}, {0xF6, 0x94},
      {0xF2, 0x95}, {0xFB, 0x96}, {0xF9, 0x97}, {0xFF, 0x98}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xE1, 0xA0},
      {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3}, {0xF1, 0xA4}, {0xD1, 0xA5}, {0xDF, 0xE1}};
  while (*p != 0 && out.size() < max) {
    uint32_t cp = *p++;
    if (cp >= 0x80) {
      // The lead byte tells how many continuation bytes follow. For C3 A9, more is 1, cp becomes
      // 03, then (03 << 6) | 29 = E9, which the table turns into 82. A stray continuation byte
      // gets 0 and ends up as "?".
      int more = (cp & 0xE0) == 0xC0 ? 1 : (cp & 0xF0) == 0xE0 ? 2 : (cp & 0xF8) == 0xF0 ? 3 : 0;
      cp &= more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
      // Stops at the first byte that is no continuation, so a sequence cut short by the
      // terminating zero is not read past its end.
      for (; more > 0 && (*p & 0xC0) == 0x80; --more) cp = (cp << 6) | (*p++ & 0x3F);
      uint8_t b = '?';
      for (const auto& m : kMap)
        if (m.cp == cp) b = m.b;
      out.push_back(char(b));
    } else if (cp >= 0x20) {
      out.push_back(char(cp));
    } else {
      // Control characters such as line breaks would upset a one-line field, so they become
      // spaces.
      out.push_back(' ');
    }
  }
  return out;
}

// The container's tags come first, then those of the chosen stream, since formats such as Ogg keep
// them there. An absent tag gives an empty string.
std::string Tag(const char* key, size_t max = 100) {
  const AVDictionaryEntry* e = nullptr;
  if (gDec.format != nullptr) e = av_dict_get(gDec.format->metadata, key, nullptr, 0);
  if (e == nullptr && gDec.format != nullptr && gDec.stream >= 0)
    e = av_dict_get(gDec.format->streams[gDec.stream]->metadata, key, nullptr, 0);
  return e != nullptr ? Cp437(e->value, max) : std::string();
}

std::string CodecName(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MP3: return "MP3";
    case AV_CODEC_ID_MP2: return "MP2";
    case AV_CODEC_ID_VORBIS: return "OGG";
    case AV_CODEC_ID_FLAC: return "FLAC";
    case AV_CODEC_ID_APE: return "APE";
    case AV_CODEC_ID_MUSEPACK7:
    case AV_CODEC_ID_MUSEPACK8: return "MPC";
    case AV_CODEC_ID_AC3: return "AC3";
    case AV_CODEC_ID_AAC: return "AAC";
    case AV_CODEC_ID_OPUS: return "OPUS";
    default: break;
  }
  // PCM has many ids, one for each sample layout, so they are tested as a range instead of listed
  // as cases.
  if (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT) return "WAV";   // PCM kinds
  const char* n = avcodec_get_name(id);
  std::string s = n != nullptr ? n : "Audio";
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s.substr(0, 8);
}

std::string NoAudioFor() { return "no audio in " + std::to_string(kMaxBytesWithoutAudio >> 20) + " MB"; }

// The resampler holds the input it was made for; a frame that differs in
// channels, layout, format or rate (joined MP3s, a chained Ogg stream) makes
// a new one, so the output keeps its own rate and the song its speed.
bool SameInput(const AVFrame* f) {
  return gDec.swr != nullptr && f->format == gDec.inFormat && f->sample_rate == gDec.inRate &&
         av_channel_layout_compare(&f->ch_layout, &gDec.inLayout) == 0;
}

bool MakeResampler(const AVFrame* f) {
  swr_free(&gDec.swr);
  av_channel_layout_uninit(&gDec.inLayout);
  if (!RateUsable(f->sample_rate) || f->ch_layout.nb_channels <= 0) return false;
  if (av_channel_layout_copy(&gDec.inLayout, &f->ch_layout) < 0) return false;
  gDec.inFormat = f->format;
  gDec.inRate = f->sample_rate;
  // A layout of counted channels only gets the usual one for that count.
  AVChannelLayout in{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const int rc = swr_alloc_set_opts2(&gDec.swr, &stereo, AV_SAMPLE_FMT_S16, int(gDec.outRate), &in,
                                     AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (rc < 0 || swr_init(gDec.swr) < 0) {
    swr_free(&gDec.swr);
    return false;
  }
  return true;
}

// Converts `samples` input frames (nullptr: what the resampler still holds)
// onto the end of the pending output.
bool ConvertMore(const uint8_t** in, int samples) {
  if (gDec.swr == nullptr) return true;
  const int outMax = swr_get_out_samples(gDec.swr, samples);
  if (outMax <= 0) return true;
  const int need = gDec.pendingFrames + outMax;
  if (need > gDec.pendingCap) {
    auto* bigger = static_cast<int16_t*>(av_malloc(size_t(need) * 4));
    if (bigger == nullptr) return false;
    if (gDec.pendingFrames > 0) std::memcpy(bigger, gDec.pending, size_t(gDec.pendingFrames) * 4);
    av_free(gDec.pending);
    gDec.pending = bigger;
    gDec.pendingCap = need;
  }
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(gDec.pending + gDec.pendingFrames * 2)};
  const int n = swr_convert(gDec.swr, out, outMax, in, samples);
  if (n < 0) return false;
  gDec.pendingFrames += n;
  return true;
}

// Turns the frame just decoded (nullptr: the end of the song) into pending
// output samples.
bool Convert(const AVFrame* f) {
  gDec.pendingFrames = gDec.pendingPos = 0;
  if (f == nullptr) return ConvertMore(nullptr, 0);
  if (!SameInput(f)) {
    // What the old resampler still holds belongs before the new frame.
    if (!ConvertMore(nullptr, 0) || !MakeResampler(f)) return false;
  }
  return ConvertMore(const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
}

// Decodes the next frame into gDec.frame: 1 = a frame, 0 = end, -1 = error.
int NextFrame() {
  for (;;) {
    int rc = avcodec_receive_frame(gDec.codec, gDec.frame);
    if (rc == 0) {
      if (gDec.frame->nb_samples > 0) gDec.bytesSinceAudio = 0;
      // FFmpeg's MPEG audio decoders take a frame's buffer before they set
      // the rate of its header: the first frame after a change of rate
      // carries the rate before it. Their context holds the right one.
      if (gDec.lateRate && gDec.codec->sample_rate > 0) gDec.frame->sample_rate = gDec.codec->sample_rate;
      return 1;
    }
    if (rc == AVERROR_EOF) return 0;
    if (rc != AVERROR(EAGAIN)) return -1;
    if (gDec.inputEnded) return 0;
    // Feed the next packet of our stream.
    for (;;) {
      rc = av_read_frame(gDec.format, gDec.packet);
      if (rc < 0) {
        gDec.inputEnded = true;
        avcodec_send_packet(gDec.codec, nullptr);
        break;
      }
      if (gDec.packet->stream_index == gDec.stream) {
        rc = avcodec_send_packet(gDec.codec, gDec.packet);
        av_packet_unref(gDec.packet);
        // A damaged packet is skipped, as a player does; the rest still plays.
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) return -1;
        break;
      }
      av_packet_unref(gDec.packet);
    }
  }
}

// Decodes until some output is pending: 1 = samples, 0 = end, -1 = error
// (gDec.why says which).
int Refill() {
  for (;;) {
    int rc = 1;
    if (!gDec.frameHeld) rc = gDec.decoderEnded ? 0 : NextFrame();
    gDec.frameHeld = false;
    if (rc == 1) {
      const bool ok = Convert(gDec.frame);
      av_frame_unref(gDec.frame);
      if (!ok) {
        gDec.why = "cannot convert the samples";
        return -1;
      }
      if (gDec.pendingFrames > 0) return 1;
      continue;
    }
    if (rc < 0) {
      gDec.why = "cannot decode";
      return -1;
    }
    if (!gDec.decoderEnded) {
      gDec.decoderEnded = true;
      if (!Convert(nullptr)) {   // what the resampler still holds
        gDec.why = "cannot convert the samples";
        return -1;
      }
      if (gDec.pendingFrames > 0) return 1;
    }
    if (gDec.tooLongWithoutAudio) {
      gDec.why = NoAudioFor();
      return -1;
    }
    return 0;
  }
}

}  // namespace

bool VpDecodeOpen(std::string_view dosPath, uint32_t outRate, VpTrackInfo& info, std::string& error) {
  VpDecodeClose();
  av_log_set_level(AV_LOG_QUIET);
  info = VpTrackInfo{};
  gDec.file = DosOpen(dosPath, kOpenRead);
  if (gDec.file == kNoFile) {
    error = "cannot open";
    return false;
  }
  auto fail = [&error](const std::string& why) {
    error = why;
    VpDecodeClose();
    return false;
  };
  auto* buf = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (buf == nullptr) return fail("out of memory");
  gDec.io = avio_alloc_context(buf, kIoBufferSize, 0, nullptr, IoRead, nullptr, IoSeek);
  if (gDec.io == nullptr) {
    av_free(buf);
    return fail("out of memory");
  }
  gDec.format = avformat_alloc_context();
  if (gDec.format == nullptr) return fail("out of memory");
  gDec.format->pb = gDec.io;
  gDec.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&gDec.format, nullptr, nullptr, nullptr) < 0) {
    gDec.format = nullptr;   // freed by the failed open
    return fail("not an audio file");
  }
  if (avformat_find_stream_info(gDec.format, nullptr) < 0) return fail("not an audio file");
  const AVCodec* dec = nullptr;
  gDec.stream = av_find_best_stream(gDec.format, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
  if (gDec.stream < 0 || dec == nullptr) return fail("no audio stream");
  AVStream* st = gDec.format->streams[gDec.stream];
  gDec.codec = avcodec_alloc_context3(dec);
  if (gDec.codec == nullptr) return fail("out of memory");
  if (avcodec_parameters_to_context(gDec.codec, st->codecpar) < 0) return fail("unknown codec");
  if (avcodec_open2(gDec.codec, dec, nullptr) < 0) return fail("unknown codec");
  if (gDec.codec->sample_rate <= 0 || gDec.codec->ch_layout.nb_channels <= 0) return fail("no audio stream");

  gDec.lateRate = dec->id == AV_CODEC_ID_MP1 || dec->id == AV_CODEC_ID_MP2 || dec->id == AV_CODEC_ID_MP3;
  gDec.packet = av_packet_alloc();
  gDec.frame = av_frame_alloc();
  if (gDec.packet == nullptr || gDec.frame == nullptr) return fail("out of memory");
  // The first frame tells the song's real rate and channels (a header may
  // name those of a later frame) and makes the resampler; it is kept for
  // the first read.
  gDec.bytesSinceAudio = 0;
  gDec.bounded = true;
  const int first = NextFrame();
  if (first < 0) return fail("cannot decode");
  if (first == 0) return fail(gDec.tooLongWithoutAudio ? NoAudioFor() : "no audio");
  gDec.frameHeld = true;
  if (!RateUsable(gDec.frame->sample_rate))
    return fail("sample rate out of range: " + std::to_string(gDec.frame->sample_rate) + " Hz");
  gDec.outRate = outRate != 0 ? outRate : uint32_t(gDec.frame->sample_rate);
  if (!MakeResampler(gDec.frame)) return fail("cannot convert the samples");

  info.codec = CodecName(dec->id);
  info.sampleRate = uint32_t(gDec.frame->sample_rate);
  const int channels = gDec.frame->ch_layout.nb_channels;
  info.channels = uint8_t(channels > 255 ? 255 : channels);
  const bool lossless = dec->id == AV_CODEC_ID_FLAC || dec->id == AV_CODEC_ID_APE ||
                        info.codec == "WAV";
  if (lossless) {
    int bits = st->codecpar->bits_per_raw_sample;
    if (bits == 0) bits = st->codecpar->bits_per_coded_sample;
    if (bits == 0) bits = 16;
    info.sampleBits = uint8_t(bits);
  }
  int64_t br = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : gDec.format->bit_rate;
  info.bitRate = br > 0 && br < INT32_MAX ? uint32_t(br) : 0;
  if (gDec.format->duration > 0) info.totalMs = uint32_t(gDec.format->duration / (AV_TIME_BASE / 1000));
  else if (st->duration > 0)
    info.totalMs = uint32_t(av_rescale_q(st->duration, st->time_base, AVRational{1, 1000}));
  info.artist = Tag("artist");
  info.title = Tag("title");
  info.album = Tag("album");
  info.year = Tag("date", 4);
  info.genre = Tag("genre", 30);
  info.comment = Tag("comment", 30);
  return true;
}

const std::string& VpDecodeWhy() { return gDec.why; }

int32_t VpDecodeRead(int16_t* out, uint32_t maxFrames) {
  if (gDec.codec == nullptr) {
    gDec.why = "not open";
    return -1;
  }
  uint32_t done = 0;
  while (done < maxFrames) {
    if (gDec.pendingPos >= gDec.pendingFrames) {
      const int rc = Refill();
      if (rc < 0) return done > 0 ? int32_t(done) : -1;
      if (rc == 0) break;
    }
    uint32_t n = uint32_t(gDec.pendingFrames - gDec.pendingPos);
    if (n > maxFrames - done) n = maxFrames - done;
    std::memcpy(out + done * 2, gDec.pending + gDec.pendingPos * 2, n * 4);
    gDec.pendingPos += int(n);
    done += n;
  }
  return int32_t(done);
}

bool VpDecodeSeek(uint32_t ms) {
  if (gDec.format == nullptr) return false;
  const int64_t ts = int64_t(ms) * (AV_TIME_BASE / 1000);
  gDec.bytesSinceAudio = 0;
  gDec.tooLongWithoutAudio = false;
  if (av_seek_frame(gDec.format, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(gDec.codec);
  if (gDec.swr != nullptr) swr_init(gDec.swr);   // drops what the resampler held from before the seek
  if (gDec.frameHeld) av_frame_unref(gDec.frame);
  gDec.frameHeld = false;
  gDec.pendingFrames = gDec.pendingPos = 0;
  gDec.inputEnded = gDec.decoderEnded = false;
  return true;
}

void VpDecodeClose() {
  if (gDec.frame != nullptr) av_frame_free(&gDec.frame);
  if (gDec.packet != nullptr) av_packet_free(&gDec.packet);
  if (gDec.swr != nullptr) swr_free(&gDec.swr);
  av_channel_layout_uninit(&gDec.inLayout);
  if (gDec.codec != nullptr) avcodec_free_context(&gDec.codec);
  if (gDec.format != nullptr) avformat_close_input(&gDec.format);
  if (gDec.io != nullptr) {
    av_freep(&gDec.io->buffer);
    avio_context_free(&gDec.io);
  }
  if (gDec.file != kNoFile) DosClose(gDec.file);
  av_free(gDec.pending);
  gDec = Decoder{};
}
