# Entry points: `make demo` and `make test` install what is missing, build, then run.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The project's own builds treat warnings as errors; a plain `cmake` does not.
WERROR := -DKORVELIN_WERROR=ON

.PHONY: all deps configure build release test test-slurm demo bench sanitize tsan fuzz format \
	format-check clean windows-deps windows test-windows

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The Release configuration a packager builds first (-O3), without tests or benchmarks: a build
# only, so that a warning that shows only with optimisation is caught.
release: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	  -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=OFF >/dev/null
	@cmake --build build-release -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Slurm job-array example against a single-node Slurm that the test starts and stops (as root).
test-slurm: build
	@bash scripts/install-deps.sh --slurm
	@bash tests/slurm/slurm_array_test.sh $(BUILD_DIR)/cli/korvelin

demo: build
	@bash examples/run-demo.sh $(BUILD_DIR)/cli/korvelin

bench: build
	@bash bench/run.sh $(BUILD_DIR)

# Leaks of system libraries that are not ours to fix (tests/sanitizers/leaks.supp).
LEAK_SUPPRESSIONS := $(CURDIR)/tests/sanitizers/leaks.supp
sanitize: deps
	@cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=ON $(WERROR) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && LSAN_OPTIONS=suppressions=$(LEAK_SUPPRESSIONS):print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# The tests whose work runs on worker threads (large files, the window index, the thread
# helpers, the XML nodes' chunks readied ahead), under ThreadSanitizer.
TSAN_TESTS ?= ParallelSlices|WorkerCrew|ParallelArray|ChunkedScan|LargeStructure|LargeDrawingTest|SpaceIndex|NodeArena|WindowPrefetch
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_TSAN=ON $(WERROR) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

fuzz: deps
	@bash fuzz/run.sh

format: deps
	@bash scripts/check-format.sh --fix

format-check: deps
	@bash scripts/check-format.sh

# The Windows build: Korvelin.dll and its test programs, cross-built with MinGW-w64, and its tests
# under Wine. Neither is needed by `make test`.
WINDOWS_BUILD_DIR ?= build-windows
windows-deps: deps
	@bash scripts/install-deps.sh --windows

windows: windows-deps
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_TOOLCHAIN_FILE=windows/cmake/mingw-w64-x86_64.cmake $(WERROR) >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The run through COM is compared with the Linux command line's, so that is built too.
test-windows: windows configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target korvelin
	@bash windows/scripts/test-windows.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR)/cli/korvelin

clean:
	rm -rf $(BUILD_DIR) build-release build-sanitize build-tsan build-fuzz $(WINDOWS_BUILD_DIR)
