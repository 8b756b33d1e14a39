# Thin wrapper over CMake. `make run` and `make test` install what is
# missing, build, and then play or test.
BUILD ?= build
ASAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= 2

.PHONY: deps configure build run test test-sanitize bench contact-sheet fuzz-build fuzz clean

deps:
	./scripts/install-deps.sh

# The main build runs the fuzz targets (built apart, with clang) over their
# seeds once, as tests of its own.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_FUZZ_BUILD_DIR=$(abspath $(FUZZ_BUILD))

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/quib

test: build fuzz-build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIB_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

# One picture of every generated picture with its name, at 1x and at 2x.
contact-sheet: build
	cmake --build $(BUILD) --target contact-sheet

# The libFuzzer targets (clang), in a build of their own.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUIB_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_list fuzz_image

# The libFuzzer targets, 60 s each, seeded from the test cases.
fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/corpus/list $(FUZZ_BUILD)/corpus/image
	SDL_VIDEODRIVER=dummy $(FUZZ_BUILD)/fuzz/fuzz_list -max_total_time=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -close_fd_mask=2 $(FUZZ_BUILD)/corpus/list fuzz/corpus/list
	SDL_VIDEODRIVER=dummy $(FUZZ_BUILD)/fuzz/fuzz_image -max_total_time=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -close_fd_mask=2 $(FUZZ_BUILD)/corpus/image fuzz/corpus/image

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
