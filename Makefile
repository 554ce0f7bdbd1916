# Thin wrapper over the CMake presets; each target does its own set-up.
PRESET ?= debug
FRAMES ?=
ARGS ?=
PREFIX ?= /usr/local
# Tests run JOBS at a time. Builds take the parallelism CMake and Ninja choose, which
# CMAKE_BUILD_PARALLEL_LEVEL bounds, or BUILD_JOBS when given: one setting bounds every
# build here (BUILD_JOBS=4 on a machine shared with others).
JOBS ?= $(shell nproc)
BUILD_JOBS ?=
BUILD_J = $(if $(BUILD_JOBS),-j $(BUILD_JOBS))

SECONDS ?= 60

.PHONY: deps configure build play app test asan bench fuzz install package format format-check clean \
	web web-serve web-test web-bench bench-godot

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f build/$(PRESET)/build.ninja || cmake --preset $(PRESET)

build: configure
	@cmake --build --preset $(PRESET) $(BUILD_J)

# The game alone, optimised: no tests or benchmarks, so neither GoogleTest nor Google
# Benchmark is needed.
app:
	@scripts/install-deps.sh --game
	@test -f build/app/build.ninja || cmake --preset app
	@cmake --build --preset app $(BUILD_J)

# In a window when a display is there, headless otherwise.
play: app
	./build/app/runner play $(if $(FRAMES),--frames $(FRAMES)) $(ARGS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@for b in build/release/bench_*; do $$b --benchmark_min_time=0.1; done

# The scaling benchmark's level frame beside the same level in Godot 3.2 (headless, Bullet
# and its own physics), alternating over rounds: figures and ratios. Needs godot3-server;
# nothing else does.
bench-godot:
	@$(MAKE) --no-print-directory configure PRESET=release
	@cmake --build --preset release --target bench_scale scale_frames $(BUILD_J)
	@scripts/bench-godot.py $(ARGS)

# The libFuzzer targets (clang 14, sanitizers), each for SECONDS.
fuzz: deps
	@test -f build/fuzz/build.ninja || cmake --preset fuzz
	@cmake --build --preset fuzz $(BUILD_J)
	@scripts/fuzz.sh $(SECONDS)

install: app
	cmake --install build/app --prefix "$(PREFIX)"

# build/app/runner_<version>_amd64.deb
package: app
	@cmake --build --preset app --target package

# The web build (emscripten): the page in build/web/, and the headless program for Node
# (build/web-cmake/runner-node.js) that the web tests run.
web:
	@scripts/install-deps.sh --web
	@test build/web-cmake/build.ninja -nt CMakePresets.json || emcmake cmake --preset web
	@cmake --build --preset web $(BUILD_J)

# Serves build/web/ on 127.0.0.1; HOST=0.0.0.0 (or this machine's address) to reach it from
# a phone on the same network.
HOST ?= 127.0.0.1
PORT ?= 8080
web-serve: web
	python3 -m http.server --bind $(HOST) --directory build/web $(PORT)

# The web build against the native one (the debug build's program): the same games under
# Node, every level beaten under Node; and the page in headless Chromium, driven by touch.
web-test: web build
	@node --experimental-websocket --test tests/web/

# The level logic natively (release) and under Node, side by side: the scaling benchmark's
# large level, per frame, and the ratio against its goal; then the web build's start-up
# under Node against the loads it needs.
web-bench: web
	@$(MAKE) --no-print-directory configure PRESET=release
	@cmake --build --preset release --target scale_frames $(BUILD_J)
	@node scripts/web-bench.mjs $(ARGS)
	@node build/web-cmake/start-times.js

# Every C++ file; third_party/.clang-format leaves the vendored sources in their authors' style.
SOURCES = git ls-files '*.cpp' '*.h'

format:
	@$(SOURCES) | xargs clang-format -i

format-check:
	@$(SOURCES) | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
