# The one entry point: `make run` starts Fenk, `make test` runs every test.
# Both install what they need first (scripts/setup) and build into build/.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_FLAGS   ?=
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all setup configure build run test test-asan test-tsan fuzz bench mutants format \
        format-check package clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/fenk ]; then \
	  exec ./$(BUILD)/bin/fenk; \
	else \
	  echo "The window is not built yet; the command-line programs are in $(BUILD)/bin/."; \
	fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A Debian package of the install (CPack), copied here: `apt-get install ./fenk_*.deb`.
package: build
	@cmake --build $(BUILD) --target package
	@cp $(BUILD)/fenk_*.deb .
	@ls fenk_*.deb

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFENK_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The suite without the window under ThreadSanitizer: the worker, the parallel album walk, the
# HTTP client and fenk-cli. (Qt is not built with it, so the window tests would only report
# its insides.) Not part of `make test`.
test-tsan: setup
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENK_SANITIZE_THREAD=ON \
	  -DFENK_BUILD_UI=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# Every fuzz target (or those in FUZZ_TARGETS) for FUZZ_SECONDS each, built with Clang in
# $(FUZZ_BUILD). Not part of `make test`.
fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DFENK_BUILD_FUZZ=ON -DFENK_BUILD_UI=OFF -DFENK_BUILD_TESTS=OFF \
	  $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_FLAGS="$(FUZZ_FLAGS)" bash fuzz/run $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Faults made by hand one at a time (scripts/mutants.table) in a copy of the tree under /tmp,
# each built and its tests run: lists the faults no test noticed and the table's stale entries.
# MUTANTS names some of them; MUTANTS_FULL=1 runs the whole suite for each. Not part of `make test`.
MUTANTS ?=
mutants: setup
	@JOBS=$(JOBS) python3 scripts/mutants $(MUTANTS)

bench:
	@bash scripts/setup bench
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENK_BUILD_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@if [ -x bench/run ]; then bash bench/run $(BUILD); fi

format: configure
	@cmake --build $(BUILD) --target format

format-check: configure
	@cmake --build $(BUILD) --target format-check

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
