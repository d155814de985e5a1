# mutagen reading the tags of the files listed (one host path a line) in
# the first argument, as many times as the second argument says; prints the
# seconds of each time, one a line. Each file is read by the tag class of
# its kind, as a player's library reads tags: ID3 (with ID3v1), Ogg Vorbis,
# FLAC, APEv2. Exits with 3 when mutagen is missing, with 4 when a file's
# tag could not be read.
import sys
import time

try:
    from mutagen.apev2 import APEv2
    from mutagen.flac import FLAC
    from mutagen.id3 import ID3
    from mutagen.oggvorbis import OggVorbis
except ImportError:
    sys.exit(3)

READERS = {".MP3": ID3, ".OGG": OggVorbis, ".FLA": FLAC, ".APE": APEv2}

paths = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    read = 0
    for path in paths:
        tags = READERS[path[-4:].upper()](path)
        if tags is not None and len(tags.keys()) > 0:
            read += 1
    elapsed = time.perf_counter() - start
    if read != len(paths):
        print("mutagen read %d of %d files" % (read, len(paths)), file=sys.stderr)
        sys.exit(4)
    print("%.6f" % elapsed, flush=True)
