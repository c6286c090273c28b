# A thin front over CMake.  `make` builds, `make run` starts chatbot,
# `make run-baby` babybot, `make test` runs every test through CTest.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build run run-baby test test-sanitize fuzz web web-serve test-web install package windows windows-package clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/ensure-deps build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# A conversation ends with status 1 on both ways out; that is no failure
# of make's.  Only the program is built, not the tests.
run: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target chatbot
	@$(BUILD)/chatbot || [ $$? -eq 1 ]

run-baby: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target babybot
	@$(BUILD)/babybot || [ $$? -eq 1 ]

test:
	@tools/ensure-deps test
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test again, with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails.  The programs run under libfaketime, which preloads
# itself ahead of the sanitizer runtime: ASan is told not to mind.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-sanitize:
	@tools/ensure-deps sanitize
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DCHATTERBOTS_WERROR=ON \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# Under libFuzzer, for FUZZ_SECONDS each, from the committed corpora: the
# engine with both scripts, and persona files read, checked and run.  A
# crash, a sanitizer report or a timeout fails.
FUZZ_SECONDS ?= 60
FUZZ_FLAGS = -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
	  -artifact_prefix=$(BUILD)-fuzz/findings/ -print_final_stats=1
fuzz:
	@tools/ensure-deps fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCHATTERBOTS_TESTS=OFF -DCHATTERBOTS_FUZZ=ON "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(BUILD)-fuzz --target conversation_fuzz persona_fuzz -j $(JOBS)
	mkdir -p $(BUILD)-fuzz/corpus $(BUILD)-fuzz/persona-corpus $(BUILD)-fuzz/findings
	$(BUILD)-fuzz/tests/fuzz/conversation_fuzz $(FUZZ_RUN) $(BUILD)-fuzz/corpus tests/fuzz/corpus
	$(BUILD)-fuzz/tests/fuzz/persona_fuzz $(FUZZ_RUN) $(BUILD)-fuzz/persona-corpus tests/fuzz/persona-corpus

# Both programs compiled to WebAssembly behind a terminal page: one folder
# of static files, $(BUILD)-web/site.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
SITE = $(BUILD)-web/site
web:
	@tools/ensure-deps web
	cd web && npm ci --no-audit --no-fund --loglevel=error
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(BUILD)-web -DCMAKE_BUILD_TYPE=Release -DCHATTERBOTS_TESTS=OFF >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD)-web -j $(JOBS)
	rm -rf $(SITE) && mkdir -p $(SITE)
	cp web/index.html web/terminal.js web/style.css $(SITE)/
	cp $(BUILD)-web/chatbot.js $(BUILD)-web/chatbot.wasm $(BUILD)-web/babybot.js $(BUILD)-web/babybot.wasm $(SITE)/
	cp web/node_modules/@xterm/xterm/lib/xterm.js web/node_modules/@xterm/xterm/css/xterm.css $(SITE)/
	@echo "$(SITE): the page and everything it loads"

PORT ?= 8000
web-serve: web
	node web/serve.mjs $(SITE) $(PORT)

# The page in headless Chromium against the native programs, and the
# preview server against bad requests.
test-web: web build
	@tools/ensure-deps test-web
	node web/serve_test.mjs
	node web/page_test.mjs $(SITE) $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package: the programs in /usr/games, the pages gzip-compressed,
# built with the hardening Debian builds its packages with.
HARDENING_FLAGS = -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection
HARDENING_LDFLAGS = -Wl,-z,relro -Wl,-z,now
package:
	@tools/ensure-deps package
	cmake -S . -B $(BUILD)-package -DCMAKE_BUILD_TYPE=Release -DCHATTERBOTS_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCHATTERBOTS_GZIP_MANPAGES=ON -DCHATTERBOTS_DEBIAN_DOCS=ON \
	  "-DCMAKE_CXX_FLAGS=$(HARDENING_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(HARDENING_LDFLAGS)"
	cmake --build $(BUILD)-package -j $(JOBS)
	cd $(BUILD)-package && cpack -G DEB
	@ls $(BUILD)-package/*.deb

# Windows: chatbot.exe, babybot.exe and chatterbot.exe, cross-compiled with
# MinGW-w64 and linked statically (the system's DLLs only); the package is
# a zip of them, the README as text and the licence.
windows:
	@tools/ensure-deps windows
	cmake -S . -B $(BUILD)-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DCHATTERBOTS_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-windows -j $(JOBS) --target chatbot babybot chatterbot
	@for p in chatbot babybot chatterbot; do x86_64-w64-mingw32-strip $(BUILD)-windows/$$p.exe; \
	  echo "$(BUILD)-windows/$$p.exe imports: $$(x86_64-w64-mingw32-objdump -p $(BUILD)-windows/$$p.exe | \
	    awk '/DLL Name/ { printf "%s ", $$3 }')"; done

VERSION = $(shell awk '/^project.chatterbots VERSION/ { print $$3 }' CMakeLists.txt)
WINDOWS_ZIP = $(BUILD)-windows/chatterbots-$(VERSION)-windows-x86_64.zip
windows-package: windows
	rm -rf $(BUILD)-windows/zip && mkdir -p $(BUILD)-windows/zip
	cp $(BUILD)-windows/chatbot.exe $(BUILD)-windows/babybot.exe $(BUILD)-windows/chatterbot.exe $(BUILD)-windows/zip/
	sed 's/$$/\r/' README.md > $(BUILD)-windows/zip/README.txt
	sed 's/$$/\r/' LICENSE > $(BUILD)-windows/zip/LICENSE.txt
	cp personas/examples/mike.persona $(BUILD)-windows/zip/
	rm -f $(WINDOWS_ZIP) && cd $(BUILD)-windows/zip && zip -q -X ../$(notdir $(WINDOWS_ZIP)) *
	@ls $(WINDOWS_ZIP)

clean:
	rm -rf $(BUILD) $(BUILD)-package $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-web $(BUILD)-windows
