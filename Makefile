# A thin front over CMake.  `make` builds, `make run` starts chatbot,
# `make run-baby` babybot, `make test` runs every test through CTest.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build run run-baby test install clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/ensure-deps build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/chatbot

run-baby: build
	@$(BUILD)/babybot

test:
	@tools/ensure-deps test
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
