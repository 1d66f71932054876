# Thin wrapper over CMake: `make run` starts the program, `make test` runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)

.PHONY: all bootstrap configure build run test test-sanitize lint fuzz bench bench-windows screenshot test-window test-windows windows-cli windows-package screenshot-windows test-precommit package test-package clean

all: build

bootstrap:
	@scripts/bootstrap

# The flags the build folder was configured with, in a file that changes only when they do. A
# change configures the folder afresh, so that flags dropped from the command line leave the
# build too; a folder without the file is configured again with the flags given.
export CMAKE_FLAGS
$(BUILD)/cmake-flags: FORCE
	@mkdir -p $(BUILD)
	@if [ ! -f $@ ] || [ "$$(cat $@)" != "$$CMAKE_FLAGS" ]; then \
	    if [ -f $@ ]; then echo "CMAKE_FLAGS changed: configuring $(BUILD) afresh"; \
	        rm -f $(BUILD)/CMakeCache.txt; fi; \
	    printf '%s\n' "$$CMAKE_FLAGS" > $@; \
	fi

$(BUILD)/CMakeCache.txt: $(BUILD)/cmake-flags
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	@touch $@

FORCE:

configure: bootstrap $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: bootstrap
	cmake -S . -B $(BUILD)-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Format and static checks; both fail on any finding.
lint: build
	@scripts/lint $(BUILD)

fuzz:
	@scripts/bootstrap clang libclang-rt-14-dev
	@scripts/fuzz $(BUILD)-fuzz

bench: bootstrap
	@scripts/bootstrap hyperfine python3
	cmake -S . -B $(BUILD)-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DKELVANE_BUILD_BENCH=ON -DBUILD_TESTING=OFF -DKELVANE_BUILD_APP=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	# kelvane-sort again without the heap tuning, which scripts/bench-memory weighs.
	cmake -S . -B $(BUILD)-bench-plainheap $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DKELVANE_PREPARE_MEMORY=OFF -DBUILD_TESTING=OFF -DKELVANE_BUILD_APP=OFF
	cmake --build $(BUILD)-bench-plainheap -j $(JOBS) --target kelvane-sort
	@scripts/bench $(BUILD)-bench $(BUILD)-bench-plainheap

# Kelvane.exe, kelvane-sort.exe and the suites built with mingw-w64 for x86_64 and i686, run
# under Wine and compared with the Linux build; the window driven under Xvfb; the MSI installed
# and uninstalled (installs what is missing).
test-windows:
	@CMAKE_FLAGS='$(CMAKE_FLAGS)' scripts/test-windows $(BUILD)-windows

# kelvane-sort.exe's --check and --lint of a generated repository under Wine, against the
# plain Win32 walk that is their floor (bench/walkfloor_win32.cpp); prints the ratios, fails on none.
bench-windows:
	@CMAKE_FLAGS='$(CMAKE_FLAGS)' scripts/bench-windows $(BUILD)-windows

# kelvane-sort.exe alone, one program with no DLL beside it: $(BUILD)-windows/kelvane-sort.exe.
windows-cli:
	@CMAKE_FLAGS='$(CMAKE_FLAGS)' scripts/test-windows --cli-only $(BUILD)-windows

# The MSI and the zip of both programs, for 32-bit and 64-bit Windows, in $(BUILD)-windows.
windows-package:
	@scripts/windows-package $(BUILD)-windows

# Kelvane.exe under Wine on the sample, after Open and Sort, as docs/screenshot-windows.png.
screenshot-windows:
	@scripts/screenshot-windows $(BUILD)-windows

# The real window driven from outside under Xvfb: clicks, typing, error box, restart.
test-window: build
	@scripts/e2e-window $(BUILD)

# The pre-commit hooks run by pre-commit itself on a scratch repository (installs pre-commit).
test-precommit: build
	@scripts/test-precommit $(BUILD)

# A Debian package of both programs, in the build folder (CPack).
package: build
	cmake --build $(BUILD) --target package

# The package unpacked into a scratch root and tried: the programs, the manual page, Depends.
test-package: build
	@scripts/test-package $(BUILD)

# The window under Xvfb on the sample, after Open and Sort, as docs/screenshot.png.
screenshot: configure
	cmake --build $(BUILD) --target kelvane-screenshot -j $(JOBS)
	xvfb-run -a -s '-screen 0 1024x768x24' $(BUILD)/app/kelvane-screenshot examples/Sample.dpr docs/screenshot.png

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-windows
