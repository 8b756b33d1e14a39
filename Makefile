# Thin wrapper over CMake. `make run` and `make test` install what is
# missing, build, and then play or test.
BUILD ?= build
ASAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
JOBS ?= 2
# The browser tests, run in headless chromium against the web build: every
# tests/web/*.test.mjs, so a new file is never left out.
WEB_TESTS = $(sort $(wildcard tests/web/*.test.mjs))

.PHONY: deps configure build run test test-web test-sanitize bench bench-web contact-sheet fuzz-build fuzz web serve-web clean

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

test: build fuzz-build web
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	QUIB_WEB_BUILD=$(abspath $(WEB_BUILD)) node --test $(WEB_TESTS)

# The web build in headless chromium alone.
test-web: web
	QUIB_WEB_BUILD=$(abspath $(WEB_BUILD)) node --test $(WEB_TESTS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIB_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# Stops at the first benchmark that fails, naming it.
bench: build
	for b in $(BUILD)/bench/bench_*; do $$b || { echo "bench: $$b failed" >&2; exit 1; }; done

# The web build's figures in headless chromium: download, load times on a slow
# and a fast network, draws per display frame and steps/s with the CPU throttled.
bench-web: web
	node bench/web/figures.mjs $(WEB_BUILD)/site

# One picture of every generated picture with its name, at 1x and at 2x.
contact-sheet: build
	cmake --build $(BUILD) --target contact-sheet

# The libFuzzer targets (clang), in a build of their own.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUIB_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_list fuzz_image fuzz_run_link fuzz_png_check

# The libFuzzer targets, 60 s each, seeded from the test cases.
fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/corpus/list $(FUZZ_BUILD)/corpus/image $(FUZZ_BUILD)/corpus/run_link
	SDL_VIDEODRIVER=dummy $(FUZZ_BUILD)/fuzz/fuzz_list -max_total_time=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -close_fd_mask=2 $(FUZZ_BUILD)/corpus/list fuzz/corpus/list
	SDL_VIDEODRIVER=dummy $(FUZZ_BUILD)/fuzz/fuzz_image -max_total_time=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -close_fd_mask=2 $(FUZZ_BUILD)/corpus/image fuzz/corpus/image
	SDL_VIDEODRIVER=dummy $(FUZZ_BUILD)/fuzz/fuzz_run_link -max_total_time=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -close_fd_mask=2 $(FUZZ_BUILD)/corpus/run_link fuzz/corpus/run_link

# The web build: the site a host serves in $(WEB_BUILD)/site. The libraries
# are built once per machine into a cache outside the clone, which
# $(WEB_BUILD)/deps/prefix links to; the art, sound and home-screen icons come
# from the desktop build's generator.
web: configure
	cmake --build $(BUILD) -j$(JOBS) --target assets web-assets
	./scripts/build-web-deps.sh $(WEB_BUILD)/deps $(JOBS)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S programs/web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DQUIB_WEB_DEPS=$(abspath $(WEB_BUILD))/deps/prefix -DQUIB_WEB_RESOURCES=$(abspath $(BUILD))/Resources \
	  -DQUIB_WEB_ASSETS=$(abspath $(BUILD))/web-assets
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j$(JOBS)

serve-web: web
	python3 programs/web/serve.py --dir $(WEB_BUILD)/site --port $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
