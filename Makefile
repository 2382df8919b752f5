# Entry points: `make demo` and `make test` install what is missing, build, then run.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-slurm demo bench sanitize tsan fuzz format format-check clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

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

sanitize: deps
	@cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The tests whose work runs on worker threads (large files, the window index, the thread
# helpers), under ThreadSanitizer.
TSAN_TESTS ?= ParallelSlices|ParallelArray|ChunkedScan|LargeStructure|LargeDrawingTest|SpaceIndex
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

fuzz: deps
	@bash fuzz/run.sh

format: deps
	@bash scripts/check-format.sh --fix

format-check: deps
	@bash scripts/check-format.sh

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-tsan build-fuzz
