# Lumivane: the two commands a newcomer needs are `make test` and `make run`.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

.PHONY: all deps configure build test unit-test sanitize-test bench lint run clean

all: build

deps:
	@scripts/setup-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	@$(CONFIGURE) >/dev/null

configure: deps
	@$(CONFIGURE) >/dev/null

build: $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test, in the Release build and again under the address and
# undefined-behaviour sanitizers.
test: unit-test sanitize-test

unit-test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize-test: | deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMIVANE_SANITIZE=ON -DLUMIVANE_BENCHMARKS=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD_DIR)/bench/engine_bench --benchmark_counters_tabular=true
	@if [ -x $(BUILD_DIR)/bench/x11_bench ]; then \
	  $(BUILD_DIR)/bench/x11_bench --benchmark_counters_tabular=true; fi

# Formatting, the direction of includes and clang-tidy.
lint: build
	@scripts/lint.sh $(BUILD_DIR)

run: build
	@scripts/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
