# The two commands of the README: `make run` and `make test`. Both install what is missing
# (scripts/deps), configure and build first.
SANITIZE ?=
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=
# Game seconds after which a headless `make run` quits if its match has not ended by then (the
# built-in player quits on its own once it is back in the lobby).
RUN_SECONDS ?= 3600

ifeq ($(SANITIZE),address)
BUILD_DIR ?= build-asan
CMAKE_FLAGS += -DVX_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DVX_BENCH=OFF
else
BUILD_DIR ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
endif

GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@./scripts/deps

$(BUILD_DIR)/.configured: CMakeLists.txt | deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) $(CMAKE_FLAGS)
	@touch $@

configure: deps $(BUILD_DIR)/.configured

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A window when a display exists, otherwise a headless match that prints its progress.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD_DIR)/vexbrum $(ARGS); \
	else \
	  ./$(BUILD_DIR)/vexbrum --headless --autoplay --nickname Player --quit-after $(RUN_SECONDS) $(ARGS); \
	fi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench_*; do [ -x "$$b" ] && "$$b"; done

# Coverage-guided fuzzing of the wire codec, bounded in time (FUZZ_SECONDS).
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DVX_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-fuzz -j $(JOBS) --target fuzz_codec
	mkdir -p build-fuzz/corpus && ./build-fuzz/fuzz_codec -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus

clean:
	rm -rf build build-asan build-fuzz
