# A thin front over CMake.  `make` builds, `make run` starts chatbot,
# `make run-baby` babybot, `make test` runs every test through CTest.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build run run-baby test install package clean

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

# A Debian package: the programs in /usr/games, the pages gzip-compressed.
package:
	@tools/ensure-deps package
	cmake -S . -B $(BUILD)-package -DCMAKE_BUILD_TYPE=Release -DCHATTERBOTS_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCHATTERBOTS_GZIP_MANPAGES=ON
	cmake --build $(BUILD)-package -j $(JOBS)
	cd $(BUILD)-package && cpack -G DEB
	@ls $(BUILD)-package/*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-package
