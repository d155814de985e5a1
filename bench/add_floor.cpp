// The floor of the Add command, as a process of its own: the least host
// work that reads every tag of a music tree, with no project code. Each
// folder is listed with getdents64; each file is opened beside its folder
// (openat), and only the bytes its tag needs are read: for an .mp3 its size
// (fstat) and the last 128 bytes (ID3v1), and when they hold no ID3v1 tag the
// first 4 KB (the ID3v2 tag); for .flac and .ogg the first 4 KB (the
// metadata blocks and the comment header). Then it is closed.
//
// Run: add_floor TREE      prints "files N tagged N" (tagged: the files
//                          whose bytes held the tag they were read for)
//      add_floor           ends at once (the start-up the benchmark takes off)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

struct Count {
  long files = 0;
  long tagged = 0;
};

// The last four letters of a name, lower-cased, end with `ext`.
bool EndsWith(const char* name, const char* ext) {
  const size_t n = std::strlen(name), e = std::strlen(ext);
  if (n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char c = name[n - e + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

unsigned char gTag[4096];

void ReadFile(int folder, const char* name, Count& count) {
  const bool mp3 = EndsWith(name, ".mp3");
  if (!mp3 && !EndsWith(name, ".flac") && !EndsWith(name, ".ogg")) return;
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ++count.files;
  bool tagged = false;
  if (mp3) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size >= 128 && pread(fd, gTag, 128, st.st_size - 128) == 128)
      tagged = std::memcmp(gTag, "TAG", 3) == 0;
    if (!tagged) tagged = pread(fd, gTag, sizeof gTag, 0) > 10 && std::memcmp(gTag, "ID3", 3) == 0;
  } else {
    const ssize_t got = pread(fd, gTag, sizeof gTag, 0);
    tagged = got > 4 && (std::memcmp(gTag, "fLaC", 4) == 0 || std::memcmp(gTag, "OggS", 4) == 0);
  }
  if (tagged) ++count.tagged;
  close(fd);
}

// The entries as getdents64 returns them.
struct LinuxDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

void Walk(int folder, Count& count) {
  alignas(8) static char buffer[32768];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) return;
    // The listing of a folder is read whole before going into its
    // subfolders, which reuse the buffer.
    static char names[1 << 20];
    size_t kept = 0;
    for (long at = 0; at < got;) {
      const auto* e = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += e->d_reclen;
      if (e->d_name[0] == '.') continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      if (type != DT_DIR) {
        ReadFile(folder, e->d_name, count);
        continue;
      }
      const size_t n = std::strlen(e->d_name) + 1;
      if (kept + n > sizeof names) continue;
      std::memcpy(names + kept, e->d_name, n);
      kept += n;
    }
    // The subfolders of this batch, each from its own copy of the names.
    char* mine = new char[kept + 1];
    std::memcpy(mine, names, kept);
    for (size_t at = 0; at < kept;) {
      const char* name = mine + at;
      at += std::strlen(name) + 1;
      const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub < 0) continue;
      Walk(sub, count);
      close(sub);
    }
    delete[] mine;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::fprintf(stderr, "add_floor: cannot open %s\n", argv[1]);
    return 1;
  }
  Count count;
  Walk(root, count);
  close(root);
  std::printf("files %ld tagged %ld\n", count.files, count.tagged);
  return 0;
}
