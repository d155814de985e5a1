#!/bin/sh
# Writes the demo jukebox's sample songs (short MP3 files with an ID3v1 tag:
# a few seconds of a chord each when ffmpeg is installed, else a kilobyte of
# filler that the player marks as not playable), the database DB/DEMO.M3D
# that lists them, and a velk.ini that loads it at start. Files that are
# already there are kept.
#   tools/demo_songs.sh FOLDER
set -u
demo=$1
mkdir -p "$demo/MUSIC/ROCK" "$demo/MUSIC/JAZZ" "$demo/MUSIC/POP" "$demo/DB" "$demo/LISTS"

# The chords are made once in a folder of this run, outside the jukebox.
chords=$(mktemp -d "${TMPDIR:-/tmp}/velk-demo.XXXXXX") || exit 1
trap 'rm -rf "$chords"' EXIT

# audio FILE NOTE: six seconds of a chord on NOTE (Hz) as MP3 without tags of
# its own, made once for each note; 1 KB of filler without ffmpeg.
audio() {
  made="$chords/chord$2.mp3"
  if [ ! -e "$made" ] && command -v ffmpeg >/dev/null 2>&1; then
    ffmpeg -nostdin -loglevel error -y -f lavfi \
      -i "aevalsrc=0.2*sin(2*PI*$2*t)+0.15*sin(2*PI*$(($2 * 5 / 4))*t)+0.1*sin(2*PI*$(($2 * 3 / 2))*t):s=44100:d=6" \
      -ac 2 -c:a libmp3lame -b:a 64k -map_metadata -1 -id3v2_version 0 -write_xing 0 -f mp3 "$made.tmp" 2>/dev/null &&
      mv "$made.tmp" "$made"
    rm -f "$made.tmp"
  fi
  if [ -e "$made" ]; then
    cat "$made"
  else
    head -c 1024 /dev/zero | tr '\0' 'U'
  fi
}

# id3 FILE TITLE ARTIST ALBUM GENRE NOTE: the audio and the 128-byte tag.
id3() {
  [ -e "$1" ] && return
  {
    audio "$1" "$6"
    printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s%-30.30s' "$2" "$3" "$4" "2004" "velk demo"
    printf "\\$(printf '%03o' "$5")"
  } >"$1.new" && mv "$1.new" "$1"
}

db="$demo/DB/DEMO.M3D"
records=""
# song FOLDER FILE TITLE ARTIST ALBUM GENRE
song() {
  case $1 in ROCK) note=220 ;; JAZZ) note=175 ;; *) note=262 ;; esac
  id3 "$demo/MUSIC/$1/$2" "$3" "$4" "$5" "$6" "$note"
  records="$records$(printf '%-100.100s%-100.100s' "C:\\MUSIC\\$1\\$2" "$4-$3-$5-$6")"
}

song ROCK STONE01.MP3 "Rolling Road" "Stone Circle" "Granite" 17
song ROCK STONE02.MP3 "Night Drive" "Stone Circle" "Granite" 17
song ROCK STONE03.MP3 "Basalt Blues" "Stone Circle" "Granite" 17
song ROCK QUEEN01.MP3 "Crown of Fire" "Queen Bee" "Hive Mind" 1
song ROCK QUEEN02.MP3 "Honey Road" "Queen Bee" "Hive Mind" 1
song ROCK ROCKET1.MP3 "Lift Off" "Rocket Club" "Countdown" 79
song ROCK ROCKET2.MP3 "Orbit" "Rocket Club" "Countdown" 79
song JAZZ BLUE01.MP3 "Blue in Green Hills" "Miles Apart" "Kind of Late" 8
song JAZZ BLUE02.MP3 "So Where" "Miles Apart" "Kind of Late" 8
song JAZZ TRAIN01.MP3 "Night Train" "Coltrane Station" "Platform Nine" 8
song JAZZ TRAIN02.MP3 "Express" "Coltrane Station" "Platform Nine" 8
song POP SUMMER1.MP3 "Summer Love" "The Beach Days" "Sunny Side" 13
song POP SUMMER2.MP3 "Ocean Eyes" "The Beach Days" "Sunny Side" 13
song POP DREAM01.MP3 "Dream Machine" "Pixel Hearts" "Arcade" 13
song POP DREAM02.MP3 "Game Over" "Pixel Hearts" "Arcade" 13
song POP DREAM03.MP3 "Insert Coin" "Pixel Hearts" "Arcade" 13

# Record 0 is blank; every record is 200 characters.
[ -e "$db" ] || printf '%-200s%s' "" "$records" >"$db"

# The saved state: the demo database, help boxes on, genre filter off, the
# five genre groups tagged, the three play options not, no loop play.
if [ ! -e "$demo/velk.ini" ]; then
  printf '1.49b2\r\nDEMO.M3D\r\n1\r\n0\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n' >"$demo/velk.ini"
fi
