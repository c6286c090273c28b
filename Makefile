# A thin front over CMake.  `make` builds, `make run` starts chatbot,
# `make run-baby` babybot, `make test` runs every test through CTest.
# Each build is one of the configurations of CMakePresets.json, in a folder
# of its own: $(BUILD), $(BUILD)-sanitize, $(BUILD)-fuzz, ...; CMAKE_FLAGS
# adds to every one of them.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# The programs, from their one list; those that talk with a built-in persona
# are the ones the page runs.
PROGRAMS := $(shell awk '!/^\#/ && NF { print $$1 }' programs/list)
configure = cmake --preset $(1) -B $(2) $(CMAKE_FLAGS)
# No "Entering directory" lines from the makes that CMake's builds run.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash

.PHONY: all build program run run-baby test test-sanitize fuzz web web-serve test-web install package image windows windows-package clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/ensure-deps build
	$(call configure,default,$(BUILD))

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# A conversation ends with status 1 on both ways out; that is no failure
# of make's.  Only the program is built, not the tests, and of the build
# only what it does is shown.  (./make run builds with `program` and runs
# the program itself, so that make has no word to say after a Ctrl-C.)
run: PROGRAM = chatbot
run-baby: PROGRAM = babybot
run run-baby: program
	@$(BUILD)/$(PROGRAM) || [ $$? -eq 1 ]

PROGRAM ?= chatbot
program: $(BUILD)/CMakeCache.txt
	@set -o pipefail; cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM) | { grep -v '] Built target' || true; }

# Configured again first: a tool installed since is found.  The page is
# built too where Emscripten and Chromium are, for its test.  A skipped test
# is said with its reason.
test:
	@tools/ensure-deps test
	@[ ! -f $(BUILD)/CMakeCache.txt ] || cmake $(BUILD) >/dev/null
	$(MAKE) build
	@if command -v emcc >/dev/null && command -v chromium >/dev/null; then $(MAKE) web; fi
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); status=$$?; tools/skipped-tests $(BUILD); exit $$status

# Every test again, with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails.  The programs run under libfaketime, which preloads
# itself ahead of the sanitizer runtime: ASan is told not to mind.
test-sanitize:
	@tools/ensure-deps sanitize
	$(call configure,sanitize,$(BUILD)-sanitize)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) --label-exclude web

# Under libFuzzer, for FUZZ_SECONDS each, from the committed corpora: the
# engine with both scripts, and persona files read, checked and run.  A
# crash, a sanitizer report or a timeout fails.
FUZZ_SECONDS ?= 60
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
	  -artifact_prefix=$(BUILD)-fuzz/findings/ -print_final_stats=1
fuzz:
	@tools/ensure-deps fuzz
	$(call configure,fuzz,$(BUILD)-fuzz)
	cmake --build $(BUILD)-fuzz --target conversation_fuzz persona_fuzz -j $(JOBS)
	mkdir -p $(BUILD)-fuzz/corpus $(BUILD)-fuzz/persona-corpus $(BUILD)-fuzz/findings
	$(BUILD)-fuzz/tests/fuzz/conversation_fuzz $(FUZZ_RUN) $(BUILD)-fuzz/corpus tests/fuzz/corpus
	$(BUILD)-fuzz/tests/fuzz/persona_fuzz $(FUZZ_RUN) $(BUILD)-fuzz/persona-corpus tests/fuzz/persona-corpus

# chatterbot compiled to WebAssembly behind a terminal page, with the
# workbench bundled with its editor: one folder of static files,
# $(BUILD)-web/site.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
SITE = $(BUILD)-web/site
web:
	@tools/ensure-deps web
	cd web && npm ci --no-audit --no-fund --loglevel=error
	$(EMSCRIPTEN_ENV) emcmake $(call configure,web,$(BUILD)-web) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD)-web -j $(JOBS)
	rm -rf $(SITE) $(BUILD)-web/page && mkdir -p $(SITE)/examples $(BUILD)-web/page
	cp web/index.html $(SITE)/
	cp $(BUILD)-web/chatterbot.js $(BUILD)-web/chatterbot.wasm $(SITE)/
	cp personas/examples/mike.persona personas/examples/mike.ja.persona $(SITE)/examples/
	cp web/page.js web/program.js web/session.js web/workbench.js web/palette.json $(BUILD)-web/page/
	node web/make-widths.mjs cp932/decode.inc $(BUILD)-web/page/cp932-widths.js
	node web/make-fonts.mjs web/node_modules/@fontsource/dotgothic16 cp932/decode.inc $(BUILD)-web/page/fonts.js $(SITE)
	NODE_PATH=web/node_modules web/node_modules/.bin/esbuild --bundle --minify --format=esm --log-level=warning \
	  --external:./workbench.js --outdir=$(SITE) $(BUILD)-web/page/page.js $(BUILD)-web/page/workbench.js
	web/node_modules/.bin/esbuild --bundle --minify --log-level=warning --outfile=$(SITE)/style.css web/style.css
	web/node_modules/.bin/esbuild --minify --log-level=warning --outfile=$(SITE)/xterm.css \
	  web/node_modules/@xterm/xterm/css/xterm.css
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
package:
	@tools/ensure-deps package
	$(call configure,package,$(BUILD)-package)
	cmake --build $(BUILD)-package -j $(JOBS)
	cd $(BUILD)-package && cpack -G DEB
	@ls $(BUILD)-package/*.deb

# The OCI image: Debian's essential set and tcpsvd, from Debian's packages,
# with the package build's programs and serve-tcp; localhost/chatterbots in
# podman's store, and an OCI archive in $(BUILD)-package.
image:
	@tools/ensure-deps image
	$(call configure,package,$(BUILD)-package)
	cmake --build $(BUILD)-package -j $(JOBS)
	package/image/make-image $(BUILD)-package localhost/chatterbots:$(VERSION) $(BUILD)-package/chatterbots-$(VERSION)-image.tar
	podman tag localhost/chatterbots:$(VERSION) localhost/chatterbots:latest

# Windows: chatbot.exe, babybot.exe and chatterbot.exe, cross-compiled with
# MinGW-w64 and linked statically (the system's DLLs only); the package is
# a zip of them, a README.txt for Windows users and its Japanese twin
# (package/windows/), the persona format made from its manual page and its
# twin, the example persona and the licence, all with CR LF.
windows:
	@tools/ensure-deps windows
	$(call configure,windows,$(BUILD)-windows)
	cmake --build $(BUILD)-windows -j $(JOBS) --target $(PROGRAMS)
	@for p in $(PROGRAMS); do x86_64-w64-mingw32-strip $(BUILD)-windows/$$p.exe; \
	  echo "$(BUILD)-windows/$$p.exe imports: $$(x86_64-w64-mingw32-objdump -p $(BUILD)-windows/$$p.exe | \
	    awk '/DLL Name/ { printf "%s ", $$3 }')"; done

VERSION = $(shell awk '/^project.chatterbots VERSION/ { print $$3 }' CMakeLists.txt)
WINDOWS_ZIP = $(BUILD)-windows/chatterbots-$(VERSION)-windows-x86_64.zip
windows-package: windows build
	rm -rf $(BUILD)-windows/zip && mkdir -p $(BUILD)-windows/zip
	cp $(foreach p,$(PROGRAMS),$(BUILD)-windows/$(p).exe) $(BUILD)-windows/zip/
	sed 's/$$/\r/' package/windows/README.txt > $(BUILD)-windows/zip/README.txt
	sed 's/$$/\r/' package/windows/README.ja.txt > $(BUILD)-windows/zip/README.ja.txt
	GROFF_NO_SGR=1 groff -t -man -Tutf8 -P -cbou man/chatterbot-persona.5 | sed 's/$$/\r/' > $(BUILD)-windows/zip/PERSONA-FORMAT.txt
	@grep -q 'DRAWS' $(BUILD)-windows/zip/PERSONA-FORMAT.txt || { echo "PERSONA-FORMAT.txt was not made"; exit 1; }
	GROFF_NO_SGR=1 groff -k -t -man -Tutf8 -P -cbou $(BUILD)/man/ja/chatterbot-persona.5 | sed 's/$$/\r/' > $(BUILD)-windows/zip/PERSONA-FORMAT.ja.txt
	@grep -q '引き' $(BUILD)-windows/zip/PERSONA-FORMAT.ja.txt || { echo "PERSONA-FORMAT.ja.txt was not made"; exit 1; }
	sed 's/$$/\r/' LICENSE > $(BUILD)-windows/zip/LICENSE.txt
	cp personas/examples/mike.persona personas/examples/mike.ja.persona $(BUILD)-windows/zip/
	rm -f $(WINDOWS_ZIP) && cd $(BUILD)-windows/zip && zip -q -X ../$(notdir $(WINDOWS_ZIP)) *
	@ls $(WINDOWS_ZIP)

clean:
	rm -rf $(BUILD) $(BUILD)-package $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-web $(BUILD)-windows
