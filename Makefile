# Thin wrapper over CMake. `make run` and `make test` install what is
# missing, build, and then play or test.
BUILD ?= build
ASAN_BUILD ?= build-sanitize
JOBS ?= 2

.PHONY: deps configure build run test test-sanitize bench contact-sheet clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/quib

test: build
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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
