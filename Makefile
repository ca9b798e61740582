# Two entry points: `make run` and `make test`. Both install what they need first.
JOBS    ?= $(shell nproc)
BUILD   ?= build
SANBUILD ?= build-san
TSANBUILD ?= build-tsan
CMAKE_FLAGS ?=
# Warnings fail the build: the tree builds clean with them as errors, and one configuration of
# $(BUILD) serves make run and make test alike (a second one would rebuild the whole tree).
WERROR ?= ON
# ccache, where present, keeps rebuilds of other work trees short.
LAUNCHER := $(shell command -v ccache 2>/dev/null)
ifneq ($(LAUNCHER),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=$(LAUNCHER) -DCMAKE_C_COMPILER_LAUNCHER=$(LAUNCHER)
endif

.PHONY: all setup configure build run test test-main test-san test-tsan check-format bench clean

all: build

setup:
	bash scripts/setup.sh

configure:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DVELMORA_WERROR=$(WERROR)

build: setup configure
	cmake --build $(BUILD) --parallel $(JOBS)

run: build
	bash scripts/run-main.sh $(BUILD)

test: setup
	$(MAKE) --no-print-directory check-format
	$(MAKE) --no-print-directory build
	$(MAKE) --no-print-directory test-main test-san test-tsan

# The C and C++ lines changed by the last commit (or since $$VELMORA_FORMAT_BASE) follow .clang-format.
check-format:
	bash scripts/check-format.sh

test-main:
	bash scripts/run-tests.sh $(BUILD)

test-san:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON
	cmake --build $(SANBUILD) --parallel $(JOBS)
	bash scripts/run-tests.sh $(SANBUILD) sanitize

# The ThreadSanitizer tree builds only the test programs it defines (the
# TSAN-flagged ones: each has a test discovery file) and what they link.
test-tsan:
	CC=clang CXX=clang++ cmake -S . -B $(TSANBUILD) -G Ninja -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON
	targets=$$(ninja -C $(TSANBUILD) -t targets all | sed -n 's/^[^ ]*\/\([A-Za-z0-9_]*\)\[1\]_tests\.cmake: .*/\1/p' | sort -u); \
	  if [ -n "$$targets" ]; then cmake --build $(TSANBUILD) --parallel $(JOBS) --target $$targets; fi
	bash scripts/run-tests.sh $(TSANBUILD) tsan

bench: build
	bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(TSANBUILD)
