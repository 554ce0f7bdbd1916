# Thin wrapper over the CMake presets; each target does its own set-up.
PRESET ?= debug
FRAMES ?=
ARGS ?=

.PHONY: deps configure build play test asan bench format format-check clean

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f build/$(PRESET)/build.ninja || cmake --preset $(PRESET)

build: configure
	@cmake --build --preset $(PRESET)

# In a window when a display is there, headless otherwise.
play: build
	./build/$(PRESET)/runner play $(if $(FRAMES),--frames $(FRAMES)) $(ARGS)

test: build
	@ctest --preset $(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@for b in build/release/bench_*; do $$b --benchmark_min_time=0.1; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
