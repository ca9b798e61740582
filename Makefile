# Two entry points: `make run` and `make test`. Both install what they need first.
JOBS    ?= $(shell nproc)
BUILD   ?= build
SANBUILD ?= build-san
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test test-main test-san bench clean

all: build

setup:
	bash scripts/setup.sh

configure:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup configure
	cmake --build $(BUILD) --parallel $(JOBS)

run: build
	bash scripts/run-main.sh $(BUILD)

test: build
	$(MAKE) --no-print-directory test-main test-san

test-main:
	bash scripts/run-tests.sh $(BUILD)

test-san:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
	cmake --build $(SANBUILD) --parallel $(JOBS)
	bash scripts/run-tests.sh $(SANBUILD)

bench: build
	bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANBUILD)
