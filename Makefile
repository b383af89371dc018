# Lumivane: the two commands a newcomer needs are `make test` and `make run`.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
  -DLUMIVANE_WINDOWS_BUILD=$(abspath $(WINDOWS_DIR))

.PHONY: all deps configure build test unit-test wine-test sanitize-test windows windows-test bench lint run clean fuzz

all: build

deps:
	@scripts/setup-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	@$(CONFIGURE) >/dev/null

configure: deps
	@$(CONFIGURE) >/dev/null

build: $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test, in the Release build, again under the address and
# undefined-behaviour sanitizers, the Windows build's own under Wine, and
# last the Release build's of the Windows program under Wine.
test: unit-test sanitize-test windows-test wine-test

# The Linux build's tests but those labelled wine, which run the Windows
# build under Wine (wine-test): no Windows build is needed for them.
unit-test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE wine

# The Linux build's tests of the Windows program under Wine, which `make
# windows` builds first.
wine-test: build windows
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L wine

sanitize-test: | deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMIVANE_SANITIZE=ON -DLUMIVANE_BENCHMARKS=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# The Windows screen saver, lumivane.scr, cross-built with MinGW-w64 into
# $(WINDOWS_DIR)/app, with its tests.  The target's libjpeg is built once
# from Debian's source into $(WINDOWS_DIR)/deps.  What the .scr imports of
# Windows is held to the reviewed list, which sets the oldest Windows it
# loads on.  CMake keeps the compilers and flags of a tree's first
# configuration, so a tree configured with another toolchain file is
# configured afresh.
windows: | deps
	@scripts/build-mingw-deps.sh $(WINDOWS_DIR)
	@toolchain=$$(sha256sum <cmake/mingw-i686.cmake | cut -d' ' -f1); \
	  fresh=--fresh; [ "$$(cat $(WINDOWS_DIR)/toolchain.sha256 2>/dev/null)" = "$$toolchain" ] && fresh=; \
	  cmake $$fresh -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DLUMIVANE_MINGW_PREFIX=$(abspath $(WINDOWS_DIR))/deps/mingw >/dev/null && \
	  echo "$$toolchain" >$(WINDOWS_DIR)/toolchain.sha256
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)
	@scripts/check-windows-imports.sh $(WINDOWS_DIR)/app/lumivane.scr resources/windows-imports.txt

# The Windows build's tests, under Wine in a prefix of the build tree's own,
# on a virtual X display of their own (the pane's test makes windows).
windows-test: windows
	@scripts/wine-prefix.sh $(WINDOWS_DIR)
	@cd $(WINDOWS_DIR) && $(CURDIR)/scripts/with-xvfb.sh ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets of fuzz/, built with clang in $(FUZZ_DIR), each run
# for FUZZ_SECONDS on a copy of its committed seed corpus, one process per
# target and FUZZ_JOBS targets at a time.  Every target runs even when
# another fails; the run fails at the end, with one line per failed target
# naming the artefacts libFuzzer wrote for it (fuzz/run-targets.sh).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?= engine window_number password_switch dispatch
fuzz: | deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMIVANE_FUZZ=ON -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCHMARKS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@fuzz/run-targets.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

bench: build
	@$(BUILD_DIR)/bench/engine_bench --benchmark_counters_tabular=true
	@if [ -x $(BUILD_DIR)/bench/peers_bench ]; then \
	  OMP_NUM_THREADS=1 $(BUILD_DIR)/bench/peers_bench --benchmark_counters_tabular=true; fi
	@if [ -x $(BUILD_DIR)/bench/x11_bench ]; then \
	  $(BUILD_DIR)/bench/x11_bench --benchmark_counters_tabular=true; fi
	@if [ -x $(BUILD_DIR)/bench/wayland_bench ]; then \
	  $(BUILD_DIR)/bench/wayland_bench --benchmark_counters_tabular=true; fi

# Formatting, the direction of includes and clang-tidy.
lint: build
	@scripts/lint.sh $(BUILD_DIR)

run: build
	@scripts/run.sh $(BUILD_DIR)

.PHONY: install uninstall deb

# The programs, man pages and the .desktop entry under $(PREFIX); the hack
# and its settings description where XScreenSaver looks for them
# (/usr/libexec/xscreensaver, /usr/share/xscreensaver/config); all below
# $(DESTDIR) when it is set.  The list of what was written is kept for
# `make uninstall`.
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@cp $(BUILD_DIR)/install_manifest.txt $(BUILD_DIR)/installed-files.txt

# Removes what the last `make install` from this build tree wrote (give the
# same DESTDIR), and the package's own folders once they are empty.
uninstall:
	@test -f $(BUILD_DIR)/installed-files.txt || \
	  { echo "Nothing was installed from $(BUILD_DIR)."; exit 1; }
	@sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/installed-files.txt | xargs -r -d '\n' rm -fv --
	@sed -n 's|^\(.*/lumivane\)/[^/]*$$|$(DESTDIR)\1|p' $(BUILD_DIR)/installed-files.txt | sort -u | \
	  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	@rm $(BUILD_DIR)/installed-files.txt

# The Debian package, $(BUILD_DIR)/lumivane_<version>_<arch>.deb, checked
# in a throw-away root.
deb: build
	@scripts/test-deb.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR)
