MAKEFLAGS += --no-print-directory
# make run: build the optimised editor (that program alone) and start it.
# make run-window: the same, in a window of its own (SDL2).
# make test: build and run every test: unit and behaviour tests, fuzz
#            targets and end-to-end tests, then the same tests (but the
#            end-to-end ones) under AddressSanitizer and UBSan.
# make windows: cross-build quire.exe for Windows with mingw-w64, in build-win/;
#            make test also runs its tests under Wine.
# make deb: the Debian packages quire and quire-window, in build/.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-win
MINGW_CXX ?= x86_64-w64-mingw32-g++-posix
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all run run-window test deps test-deps configure build build-sanitize windows windows-test deb bench bench-peers fuzz install clean

all: build

deps:
	@scripts/ensure-deps.sh

test-deps:
	@scripts/ensure-deps.sh --test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIRE_SANITIZE=ON -DQUIRE_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# The editor for Windows, static, in $(WINDOWS_BUILD)/.
windows:
	@command -v $(MINGW_CXX) >/dev/null || { echo "make windows needs mingw-w64: apt-get install g++-mingw-w64-x86-64-posix" >&2; exit 1; }
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# quire.exe's tests and end-to-end runs under Wine, where mingw-w64 and Wine
# are installed (scripts/ensure-deps.sh --test installs both).
windows-test:
	@if command -v $(MINGW_CXX) >/dev/null && command -v wine >/dev/null; then \
		$(MAKE) windows && ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS); \
	else echo "mingw-w64 or Wine is missing: quire.exe is not tested"; fi

# The packages build from a copy of the tree in build/quire-VERSION, with
# dpkg-buildpackage, which leaves them in build/.
deb:
	@scripts/ensure-deps.sh --deb
	@JOBS=$(JOBS) scripts/make-deb.sh build

# Only the program that runs is built: the tests and benchmarks wait for
# make test and make bench, so a fresh clone starts in seconds.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quire
	@./$(BUILD)/quire

# The same editor in a window of its own (SDL2), where SDL2 was found.
run-window:
	@scripts/ensure-deps.sh --window
	@$(MAKE) configure
	@cmake --build $(BUILD) --target help | grep -qx '\.\.\. quire-window' || { echo "quire-window cannot be built: SDL2 or zlib is missing (scripts/ensure-deps.sh --window installs them)" >&2; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target quire-window
	@./$(BUILD)/quire-window

test: test-deps build build-sanitize
	@scripts/check-source.sh
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -LE e2e
	@$(MAKE) windows-test

bench: build
	@./$(BUILD)/quire_bench
	@if [ -x $(BUILD)/quire_window_bench ]; then tests/window/with_xvfb.sh ./$(BUILD)/quire_window_bench; fi

# quire against ne, nano and a trivial painter through a pseudo-terminal
# (../shared/ptybench, built into $(BUILD)/ptybench); BENCH_FLAGS go to its
# run command, e.g. BENCH_FLAGS="--rounds 10".
bench-peers: build
	@scripts/bench-peers.sh $(BUILD) $(BENCH_FLAGS)

# libFuzzer builds of the fuzz targets, with clang.
fuzz:
	@scripts/fuzz.sh

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) build-fuzz
