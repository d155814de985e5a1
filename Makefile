# Entry points: `make demo` builds velk and runs the jukebox on its built-in
# defaults; `make test` builds and runs every test (normal and sanitizer
# builds). Both install the build tools first when they are missing.
# JOBS=N limits the parallel jobs of the build and of the tests.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SANBUILD ?= build-asan

.PHONY: all deps build programs demo demo-view docs test test-normal test-asan fuzz bench clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# velk, the programs it runs, the tools beside it (velkweb too), remchk, and the demo jukebox (BUILD/demo):
# what make demo and tools/velk-run need, without the tests and benchmarks.
programs: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target velk velkcmd velkplay velktsr velkshow velkpress velkcheck velkview velkweb remchk demo_data

demo: programs
	@sh tools/demo.sh $(BUILD)

# The demo with velkview beside it: a tmux split when tmux is there, else
# the jukebox alone and the second command named.
demo-view: programs
	@sh tools/demo_view.sh $(BUILD)

# docs/demo-glass.png, the README's picture of the demo's display: the demo
# jukebox run headless on a machine file of its own up to its "Find a song"
# menu, then velkview --snapshot of that machine file.
docs: programs
	rm -rf $(BUILD)/docs-run && mkdir -p $(BUILD)/docs-run docs
	printf '\r' | BUILD=$(BUILD) JUKEBOX=$(BUILD)/docs-run/jukebox VELK_CLOCK=virtual \
	  VELK_MACHINE=$(BUILD)/docs-run/MACHINE.VLK sh tools/velk-run >/dev/null; test $$? = 3
	$(BUILD)/frontend/velkview --snapshot docs/demo-glass.png --scale 3 $(BUILD)/docs-run/MACHINE.VLK

test-normal: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 120

test-asan: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DVELK_SANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANBUILD) -j $(JOBS) --output-on-failure --timeout 300

test: test-normal test-asan

# The libFuzzer targets (clang), each for FUZZ_TIME seconds.
FUZZ_TIME ?= 20
fuzz: deps
	@sh tools/install-deps.sh fuzz
	FUZZ_TIME=$(FUZZ_TIME) sh fuzz/run.sh

# The benchmarks (Google Benchmark) in an optimised build: the phone-pad
# search, then the library operations, each beside its floor, with TagLib and
# mutagen on the same files and velk's memory through every sort, the Add
# command as whole velk processes on a library-shaped tree (mpd beside it), the player,
# and velktsr's refresh step and its resident copy's CPU time over 60 s, and
# a display redraw on each kind. All run, each pinned to the last processor
# (less noise from moves between processors); the target fails when any
# missed a goal by more than its spread.
RELBUILD ?= build-rel
PIN ?= $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c $$(($$(nproc) - 1)))
bench: deps
	@sh tools/install-deps.sh bench
	cmake -S . -B $(RELBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(RELBUILD) -j $(JOBS) --target search_bench library_bench add_bench player_bench tsr_bench display_bench velkweb_bench
	@rc=0; $(PIN) $(RELBUILD)/bench/search_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/library_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/add_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/player_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/tsr_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/display_bench || rc=$$?; \
	  $(PIN) $(RELBUILD)/bench/velkweb_bench || rc=$$?; exit $$rc

clean:
	rm -rf $(BUILD) $(SANBUILD) build-fuzz build-rel
