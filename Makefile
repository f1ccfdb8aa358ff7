# `make run` installs what the reader needs, builds the reader alone and
# starts it; `make test` installs the test tools too, builds everything and
# runs every test (ctest). `make fuzz` fuzzes each target for FUZZ_SECONDS.
# `make install` installs under PREFIX (/usr/local; DESTDIR works too),
# `make deb` makes the Debian package in build/package/, `make screenshots`
# redraws docs/*.png, `make bench` runs the benchmarks.
BUILD ?= build
# The build runs make again inside build/; it need not say where it is.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 60
# ctest -L LABEL: unit, process, e2e, package or fuzz; empty runs them all.
LABEL ?=

.PHONY: all deps deps-run configure configure-run build build-run run test fuzz bench \
        desktop-files install deb screenshots clean

all: build

deps-run:
	@scripts/install-deps.sh run

deps:
	@scripts/install-deps.sh test

# A first `make run` configures without the tests, so that it needs none of
# their packages; a build that has them keeps them.
configure-run: deps-run
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVANEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVANEL_TESTS=ON $(CMAKE_FLAGS) >/dev/null

build-run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target tovanel

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build-run
	@$(BUILD)/tovanel $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(if $(LABEL),-L $(LABEL))

fuzz: configure
	@cmake -S . -B $(BUILD) -DTOVANEL_FUZZ=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tovanel_fuzz fuzz_make_seeds
	@tests/fuzz/fuzz.sh $(BUILD) $(FUZZ_SECONDS)

bench: build
	@$(BUILD)/bench/tovanel-bench $(ARGS)

# What installing copies: the program, its launcher, icons, metadata and
# manual page.
desktop-files: build-run
	@cmake --build $(BUILD) -j $(JOBS) --target tovanel_desktop_files

install: desktop-files
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# dpkg-shlibdeps comes with the test tools (dpkg-dev).
deb: deps desktop-files
	@cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	@ls -l $(BUILD)/package/*.deb

screenshots: build-run
	@scripts/screenshots.sh $(BUILD)/tovanel docs

clean:
	rm -rf $(BUILD)
