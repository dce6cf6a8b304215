# Thin wrapper over CMake so that a new user types one command for each job.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build programs demo test asan fuzz bench clean format install package dist

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The programs only: no tests, no benchmarks.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Runs the main program in a copy of the demo game directory under the build
# directory, made on the first run, so that what the demo saves (CONFIG.FIL)
# stays out of the tree and is there again next time.
DEMO = $(BUILD)/demo
demo: programs
	[ -d $(DEMO) ] || cp -R examples $(DEMO)
	cd $(DEMO) && $(abspath $(BUILD))/bin/speedprobe

# Installs the programs, the door kit, the man pages and the docs under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package (.deb) and the source tarball, both in $(BUILD).
package: build
	cmake --build $(BUILD) --target package

dist: build
	cmake --build $(BUILD) --target package_source

# Builds and runs every test: the normal build, then the sanitizer build.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) asan

asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DWIREKIN_SANITIZE=ON -DWIREKIN_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DWIREKIN_FUZZ=ON -DWIREKIN_TESTS=OFF -DWIREKIN_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run-all.sh build-fuzz/fuzz $(or $(FUZZ_SECONDS),10)

bench: build
	bash bench/run-all.sh $(BUILD)

format:
	find common console lines pc doorkit speedprobe annexer tools tests bench fuzz \
	  \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf build build-asan build-fuzz
