# The two commands of the README. Each installs the Debian packages it needs (when missing),
# configures and builds with CMake into build/, then runs.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-sanitize test-threads fuzz bench clean package test-deb-chroot

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize

# The reader and the toolkit-free core with their tests, under AddressSanitizer and UBSan.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_WITH_WIDGETS=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The parallel paths under ThreadSanitizer: the core and command-line tests, then ostrel-cli with
# four jobs over ../shared/corpus and ../shared/corpus-formats. Not part of `make test`: it builds the
# reader a third time and runs several times slower, for a check that matters only when the code
# that runs on workers changes. G_SLICE=always-malloc: GLib (under libgsf, for .msg files) hands
# small blocks between threads through its own slice allocator, whose locking the sanitizer cannot
# see; through malloc it can, so a reused block is not reported as a race.
test-threads: deps
	@cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_TSAN=ON -DOSTREL_WITH_WIDGETS=OFF \
	  -DOSTREL_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target ostrel-cli ostrel_core_tests ostrel_cli_tests
	@cd $(TSAN_DIR) && G_SLICE=always-malloc TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure \
	  -R 'ostrel_(core|cli)_tests'
	@G_SLICE=always-malloc TSAN_OPTIONS=halt_on_error=1 ./scripts/check-threads.sh $(TSAN_DIR)/cli/ostrel-cli

# The Debian package ostrel_<version>_amd64.deb, built from a Release build in build-release/.
RELEASE_DIR ?= build-release
package: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)
	@cd $(RELEASE_DIR) && cpack -G DEB

# Installs the package into a fresh Debian 12 made with debootstrap (as root, with network; a few
# minutes and a few hundred MB in build-chroot/) and runs both programs there.
test-deb-chroot: package
	@./scripts/test-deb-chroot.sh $(RELEASE_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(RELEASE_DIR)

# The libFuzzer targets (clang, with AddressSanitizer and UBSan) built into build-fuzz/, then each
# run in turn for its share of FUZZ_SECONDS, seeded from tests/data and ../shared/corpus through a
# scratch corpus in build-fuzz/corpus/. Findings land in build-fuzz/artifacts/<target>/.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 210
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
	  -DOSTREL_WITH_WIDGETS=OFF -DOSTREL_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz_targets -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run_fuzz.sh $(FUZZ_DIR)
