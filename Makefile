# `make run` starts the reader, `make test` builds and runs every test; both
# install what is missing and configure the build first. `make install`
# installs under PREFIX (/usr/local; DESTDIR works too), `make deb` makes the
# Debian package in build/package/, `make screenshots` redraws docs/*.png.
BUILD ?= build
# The build runs make again inside build/; it need not say where it is.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test bench install deb screenshots clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/tovanel $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/tovanel-bench $(ARGS)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: build
	@cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	@ls -l $(BUILD)/package/*.deb

screenshots: build
	@scripts/screenshots.sh $(BUILD)/tovanel docs

clean:
	rm -rf $(BUILD)
