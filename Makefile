# make run   builds and starts the program on the embedded demo database
# make test  builds and runs the whole test suite
# make package  builds the Debian packages tarvel-menu, tarvel-appserver, tarvel-translation and tarvel-docstore ($(BUILD)/packages)
#
# make test SANITIZE=address,undefined   the suite in a tree of its own built with those
#                                         sanitizers (build-sanitize-address-undefined)
# make test SANITIZE=thread              the application server and its tests alone, under
#                                         ThreadSanitizer
comma := ,
SANITIZE ?=
ifeq ($(SANITIZE),)
BUILD ?= build
CONFIG_FLAGS :=
else
BUILD ?= build-sanitize-$(subst $(comma),-,$(SANITIZE))
CONFIG_FLAGS := -DTARVEL_SANITIZE=$(SANITIZE) -DTARVEL_BUILD_BENCH=OFF
endif
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test run package bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIG_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD)

run: build
	@scripts/run-program $(BUILD)

package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls -1 "$$PWD"/packages/*.deb

bench: configure
	@cmake -S . -B $(BUILD)-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS)
	@bench/run-all $(BUILD)-release

clean:
	rm -rf build build-release build-sanitize-*
