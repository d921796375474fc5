# Quorvane build entry points.  `make demo` and `make test` are the two that matter.
#
# `make` and `make build` only build (into build/); `make deps` installs the
# Debian packages the build and the tests need, and so do `make demo`,
# `make test` and the other test targets.  The project's own builds stop at
# any warning (QV_WERROR); `make WERROR=OFF` builds on through them.
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
BUILD     ?= build
SANBUILD  ?= build-san
FUZZBUILD ?= build-fuzz
CLANGBUILD?= build-clang
FUZZ_SECS ?= 30
WERROR    ?= ON
BUILD_TYPE?= RelWithDebInfo
PREFIX    ?= /usr/local
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CTEST_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build test demo sanitize-test clang-test fuzz bench deps install package clean

all: build

deps:
	@tools/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQV_WERROR=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything and runs every test.
test: deps
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# Builds, writes a sample system into ./demo when there is none, and starts node 1.
demo: deps
	$(MAKE) build
	@tools/demo $(BUILD)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
# with the compiler CC and CXX name (CI gives clang, which makes this its
# clang build of the tests too).
sanitize-test: deps
	cmake -S . -B $(SANBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF -DQV_WERROR=$(WERROR)
	cmake --build $(SANBUILD) -j $(JOBS)
	$(CTEST_ENV) ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS) --timeout 600

# The tests built with clang (without the benchmarks).
clang-test: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANGBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQV_BENCH=OFF -DQV_WERROR=$(WERROR)
	cmake --build $(CLANGBUILD) -j $(JOBS)
	ctest --test-dir $(CLANGBUILD) --output-on-failure -j $(JOBS) --timeout 300

# Each libFuzzer target for FUZZ_SECS seconds (clang).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_WERROR=$(WERROR)
	cmake --build $(FUZZBUILD) -j $(JOBS)
	@tools/run-fuzz $(FUZZBUILD) $(FUZZ_SECS)

bench: build
	@tools/run-bench $(BUILD)

# The programs, the sample content and the service files under PREFIX
# (DESTDIR=... for a staging directory).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in build/.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) $(CLANGBUILD)
