#!/bin/sh
# Writes the demo jukebox's sample songs (small MP3 files carrying only an
# ID3v1 tag), the database DB/DEMO.M3D that lists them, and a velk.ini that
# loads it at start. Files that are already there are kept.
#   tools/demo_songs.sh FOLDER
set -u
demo=$1
mkdir -p "$demo/MUSIC/ROCK" "$demo/MUSIC/JAZZ" "$demo/MUSIC/POP" "$demo/DB" "$demo/LISTS"

# id3 FILE TITLE ARTIST ALBUM GENRE: 1 KB of filler and the 128-byte tag.
id3() {
  [ -e "$1" ] && return
  {
    head -c 1024 /dev/zero | tr '\0' 'U'
    printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s%-30.30s' "$2" "$3" "$4" "2004" "velk demo"
    printf "\\$(printf '%03o' "$5")"
  } >"$1"
}

db="$demo/DB/DEMO.M3D"
records=""
# song FOLDER FILE TITLE ARTIST ALBUM GENRE
song() {
  id3 "$demo/MUSIC/$1/$2" "$3" "$4" "$5" "$6"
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
