# make run   builds and starts the program on the embedded demo database
# make test  builds and runs the whole test suite
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD)

run: build
	@scripts/run-program $(BUILD)

bench: configure
	@cmake -S . -B $(BUILD)-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS)
	@bench/run-all $(BUILD)-release

clean:
	rm -rf $(BUILD) $(BUILD)-release
