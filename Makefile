# The two everyday commands:
#   make run    install what is missing, build, start the editor in the current folder
#   make test   install what is missing, build, run every test
# and: make bench (speed figures: the drawing benchmarks, then the real window
# under a private Xvfb; make bench-window for the window alone), make fuzz
# (long fuzzing runs; FUZZ_SECONDS=600).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 300
SHORT_FUZZ_SECONDS ?= 20

.PHONY: all deps build run test unit-tests sanitizer-tests window-tests fuzz-short fuzz bench bench-window screenshot clean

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

# The unit tests, then the real program in its window, built with
# AddressSanitizer and UndefinedBehaviorSanitizer: any report ends the
# program with a status the window tests see. The idle CPU test measures
# the instrumented build's overhead rather than the program, so it is left
# to the normal build.
ASAN_WINDOW_TESTS = no_display start_up paint colour_level save load quit close_request \
	resize_while_painting pointer_leaves_with_button_held close_during_prompt keys_hammered_during_save \
	arrow_key_at_quit ctrl_c farewell_on_a_terminal farewell_to_a_closed_pipe border_click \
	drag_out_and_back double_close motion_flood

sanitizer-tests: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tamsel_tests tamsel send_close_request send_motion_flood
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan-suppressions.txt:print_suppressions=0 \
	./tests/window/run_window_tests.sh $(ASAN_BUILD)/tamsel $(ASAN_WINDOW_TESTS)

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
	./bench/window/run_window_bench.sh $(BUILD)

bench-window: build
	./bench/window/run_window_bench.sh $(BUILD)

screenshot: build
	./$(BUILD)/make_screenshot docs/screenshot.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
