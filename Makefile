# The two everyday commands:
#   make run    install what is missing, build, start the editor in the current folder
#   make test   install what is missing, build, run every test
# and: make bench (speed figures: the drawing and tamsel-blk benchmarks,
# tamsel-blk against ImageMagick, then the real window under a private Xvfb;
# make bench-window for the window alone), make fuzz (long fuzzing runs;
# FUZZ_SECONDS=600), make screenshot and make sheet-picture (the README's
# pictures).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 300
SHORT_FUZZ_SECONDS ?= 20

.PHONY: all deps build run test unit-tests sanitizer-tests window-tests fuzz-short fuzz bench bench-window screenshot sheet-picture clean

all: build

deps:
	@./scripts/install-deps.sh test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tamsel

unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON

sanitizer-tests: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tamsel_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

window-tests: build
	./tests/window/run_window_tests.sh $(BUILD)/tamsel

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSEL_FUZZ=ON

fuzz-short: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(SHORT_FUZZ_SECONDS)

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test: unit-tests window-tests sanitizer-tests fuzz-short

bench: build
	./$(BUILD)/tamsel_bench
	./bench/blk_process_bench.sh $(BUILD)
	./bench/window/run_window_bench.sh $(BUILD)

bench-window: build
	./bench/window/run_window_bench.sh $(BUILD)

screenshot: build
	./$(BUILD)/make_screenshot docs/screenshot.png

sheet-picture: build
	./$(BUILD)/make_sample_blocks $(BUILD)/SAMPLE.BLK
	./$(BUILD)/tamsel-blk export $(BUILD)/SAMPLE.BLK --layout grid --scale 4 --gap 4 -o docs/sheet.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
