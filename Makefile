# The two everyday commands:
#   make run    install what building and running need, build, start the
#               editor in the current folder
#   make test   install what the tests need as well, build, run every test
# and: make install / make uninstall (PREFIX=/usr/local, DESTDIR), make deb
# (the Debian package, in build/deb/), make bench (speed figures: the drawing
# and tamsel-blk benchmarks, tamsel-blk against ImageMagick, then the real
# window under a private Xvfb, then the web page in headless Chromium, then
# tamsel.exe's start-up under Wine; make bench-window, make bench-web and
# make bench-windows for one of them alone), make fuzz (long
# fuzzing runs; FUZZ_SECONDS=600), make screenshot, make sheet-picture and
# make web-screenshot (the README's pictures), make web (the web page in
# build-web/), make serve (serves it on 127.0.0.1), make windows (tamsel.exe,
# tamsel-blk.exe, the zip and the installer, cross-built in build-windows/),
# make format (clang-format over every C and C++ file), make format-check and
# make check-rooms (the house rules, both part of make test).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 300
SHORT_FUZZ_SECONDS ?= 20
PREFIX     ?= /usr/local
DESTDIR    ?=
# The web page (index.html, tamsel.js, tamsel.wasm, tamsel.html with the
# program inside, the app's manifest, service worker and icons) and
# Emscripten's build tree.
WEB_BUILD  ?= build-web
WASM_BUILD ?= build-wasm
# The Windows build, and the static libraries it links (scripts/build-windows-deps.sh).
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS  ?= build-windows-deps
# Emscripten's optimizer needs Debian's JavaScript modules (acorn) even when
# the machine's node is not Debian's own.
export NODE_PATH ?= /usr/share/nodejs

.PHONY: all deps deps-run deps-package configure build run test check unit-tests fault-tests sanitizer-tests window-tests \
	package-tests fuzz-short fuzz bench bench-window screenshot sheet-picture install uninstall deb clean \
	deps-web web serve web-tests bench-web web-screenshot format format-check check-rooms \
	deps-windows windows windows-tests bench-windows

all: build

# The package groups of scripts/install-deps.sh.
deps-run:
	@./scripts/install-deps.sh run
deps-package:
	@./scripts/install-deps.sh package
deps-web:
	@./scripts/install-deps.sh web
deps-windows:
	@./scripts/install-deps.sh windows
deps:
	@./scripts/install-deps.sh test package

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# Configured again each time: a build folder first made by `make run`
# without GoogleTest gets its tests once they are installed.
configure: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD)

build: deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DTAMSEL_TESTS=ON -DTAMSEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tamsel
	./$(BUILD)/tamsel

unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The inner loop while working: the house rules and the unit tests without
# the soak test, on the normal build. TESTS takes a GoogleTest filter
# (make check TESTS='Undo*:History*'), run by the test binary itself.
TESTS ?=
check: check-rooms format-check build
ifeq ($(TESTS),)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit
else
	./$(BUILD)/tamsel_tests --gtest_filter='$(TESTS)' --gtest_brief=1
endif

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_TESTS=ON

# The unit tests, then the real program in its window, built with
# AddressSanitizer and UndefinedBehaviorSanitizer: any report ends the
# program with a status the window tests see. The idle CPU test measures
# the instrumented build's overhead rather than the program, so it is left
# to the normal build.
ASAN_WINDOW_SKIP = --skip idle_cpu

sanitizer-tests: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tamsel_tests tamsel send_close_request send_motion_flood send_drop \
	  expected_screen
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L "unit|soak"
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan-suppressions.txt:print_suppressions=0 \
	/usr/bin/python3 tests/window/window_tests.py --program $(ASAN_BUILD)/tamsel $(ASAN_WINDOW_SKIP)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan-suppressions.txt:print_suppressions=0 \
	/usr/bin/python3 tests/window/edit_window_tests.py $(ASAN_BUILD)/tamsel $(ASAN_BUILD)/expected_screen
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan-suppressions.txt:print_suppressions=0 \
	/usr/bin/python3 tests/window/undo_window_tests.py $(ASAN_BUILD)/tamsel

# The converter killed, and failed with EIO, at each of its file system
# calls in turn (strace); the in-process injection runs with the unit tests.
fault-tests: build
	/usr/bin/python3 tests/faults/kill_tests.py $(BUILD)/tamsel-blk

window-tests: build
	/usr/bin/python3 tests/window/window_tests.py --program $(BUILD)/tamsel
	/usr/bin/python3 tests/window/edit_window_tests.py $(BUILD)/tamsel $(BUILD)/expected_screen
	/usr/bin/python3 tests/window/undo_window_tests.py $(BUILD)/tamsel
	/usr/bin/python3 tests/window/recovery_kill_tests.py $(BUILD)/tamsel

package-tests: build
	./tests/packaging/run_package_tests.sh $(BUILD)
	./tests/packaging/install_deps_lock_test.sh

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSEL_FUZZ=ON

fuzz-short: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(SHORT_FUZZ_SECONDS)

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The browser build takes the font that the host build converts.
$(WASM_BUILD)/CMakeCache.txt: | deps-web
	emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DTAMSEL_FONT_SOURCE=$(abspath $(BUILD))/generated/font_data.cpp -DTAMSEL_WEB_SITE=$(abspath $(WEB_BUILD))

# The page's app icons are the desktop's, drawn by the host build.
web: deps-web configure
	cmake --build $(BUILD) -j $(JOBS) --target font_source tamsel_icons
	$(MAKE) --no-print-directory $(WASM_BUILD)/CMakeCache.txt
	cmake --build $(WASM_BUILD) -j $(JOBS)
	cp $(BUILD)/packaging/icons/128x128/apps/tamsel.png $(WEB_BUILD)/icon-128.png
	cp $(BUILD)/packaging/icons/256x256/apps/tamsel.png $(WEB_BUILD)/icon-256.png

serve: web
	/usr/bin/python3 scripts/serve-web.py $(WEB_BUILD)

web-tests: web build
	/usr/bin/python3 tests/web/web_tests.py --site $(WEB_BUILD) --screens $(BUILD)/expected_screen

web-screenshot: web build
	/usr/bin/python3 tests/web/web_tests.py --site $(WEB_BUILD) --screens $(BUILD)/expected_screen \
	    --screenshot docs/web-page.png

# The C and C++ files of the tree: those git has and those it would add.
SOURCE_FILES = git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h'

format: deps
	$(SOURCE_FILES) | xargs -0 -r clang-format -i

format-check: deps
	$(SOURCE_FILES) | xargs -0 -r -n 16 -P $(JOBS) clang-format --dry-run -Werror

# Every #include is one its folder's README allows ("May call:"), and every
# source file is in a library or program of the CMakeLists.
check-rooms: deps
	/usr/bin/python3 scripts/check_rooms.py

# The Windows programs take the font and the icons that the host build makes.
$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DTAMSEL_WINDOWS_DEPS=$(abspath $(WINDOWS_DEPS))/prefix -DTAMSEL_TESTS=ON \
	    -DTAMSEL_FONT_SOURCE=$(abspath $(BUILD))/generated/font_data.cpp \
	    -DTAMSEL_ICON_FOLDER=$(abspath $(BUILD))/packaging/icons

windows: deps-windows configure
	cmake --build $(BUILD) -j $(JOBS) --target font_source tamsel_icons
	./scripts/build-windows-deps.sh $(WINDOWS_DEPS)
	$(MAKE) --no-print-directory $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The unit tests through Wine, a subset of the window tests, tamsel-blk.exe
# against the Linux build's bytes and the installer, in a private Xvfb.
windows-tests: windows build
	./tests/windows/run_windows_tests.sh $(WINDOWS_BUILD) $(BUILD)

test: check-rooms format-check unit-tests fault-tests window-tests package-tests sanitizer-tests fuzz-short web-tests windows-tests

bench: build web windows
	./$(BUILD)/tamsel_bench
	./bench/blk_process_bench.sh $(BUILD)
	./bench/thumbnail_bench.sh $(BUILD)
	./bench/dither_process_bench.sh $(BUILD)
	/usr/bin/python3 bench/window/window_bench.py $(BUILD)
	/usr/bin/python3 bench/web/web_bench.py --site $(WEB_BUILD)
	/usr/bin/python3 bench/windows/wine_startup_bench.py $(WINDOWS_BUILD)

# Launch to first frame of tamsel.exe under Wine against a bare SDL window.
bench-windows: windows
	/usr/bin/python3 bench/windows/wine_startup_bench.py $(WINDOWS_BUILD)

bench-web: web
	/usr/bin/python3 bench/web/web_bench.py --site $(WEB_BUILD)

bench-window: build
	/usr/bin/python3 bench/window/window_bench.py $(BUILD)

screenshot: build
	./$(BUILD)/make_screenshot docs/screenshot.png

# Installs into $(DESTDIR)$(PREFIX); straight into a live system (no
# DESTDIR) the desktop's MIME, menu and icon caches are brought up to date.
install: deps-run deps-package configure
	cmake --build $(BUILD) -j $(JOBS) --target tamsel_installed
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@[ -n "$(DESTDIR)" ] || ./scripts/update-desktop-caches.sh "$(PREFIX)"

# Removes exactly what the last `make install` from this build folder wrote.
uninstall:
	DESTDIR="$(DESTDIR)" ./scripts/uninstall.sh $(BUILD)/install_manifest.txt
	@[ -n "$(DESTDIR)" ] || ./scripts/update-desktop-caches.sh "$(PREFIX)"

deb: deps-run deps-package configure
	cmake --build $(BUILD) -j $(JOBS) --target tamsel_installed
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/deb/tamsel_*.deb

sheet-picture: build
	./$(BUILD)/make_sample_blocks $(BUILD)/SAMPLE.BLK
	./$(BUILD)/tamsel-blk export $(BUILD)/SAMPLE.BLK --layout grid --scale 4 --gap 4 -o docs/sheet.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WASM_BUILD) $(WINDOWS_BUILD)
