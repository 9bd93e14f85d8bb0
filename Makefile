# velomi: set-up, build, run and test.
#   make run    installs what is missing, builds the release binary and starts it in run/
#   make test   installs what is missing, builds with the sanitizers and runs every test
#   make build  the release binary only, at build/release/velomi
#   make bench  the benchmarks
#   make monkey RUNS=N SEED=S   N random key scripts through the sanitizer build (scripts/monkey.py)
#   make fuzz [FUZZ_SECONDS=N] [FUZZ_PARALLEL=1]  the libFuzzer targets of fuzz/, N seconds each (scripts/fuzz.sh)
#   make golden-update  records the outputs of the golden corpus anew (scripts/golden-update.sh)
#   make test-arm64     the whole suite cross-built for ARM64, run under qemu (scripts/install-arm64-deps.sh)
#   make test-portable  the whole suite on x86 with the software extended type (VELOMI_PORTABLE_EXT)
#   make ext-check [OPS=N TEXTS=N STEPS=N NEWTON=N HELIX=N]  the software extended type against the x87,
#               operation by operation, and the lanes' fast steps (escape-time, Newton, Dubbelhelix)
#   make install [PREFIX=/usr/local] [DESTDIR=]   installs the release build; make uninstall removes it
#   make deb    a Debian package (build/release/velomi_*.deb), checked by scripts/check-deb.sh
#   make web    the program as a web page in build/web/ (Debian's emscripten; scripts/install-web-deps.sh)
#   make web-serve [WEB_PORT=8000]   serves build/web/ on 127.0.0.1, cross-origin isolated (every core)
#   make test-web   the engines' unit tests under node, and the page in headless chromium against the
#                   golden corpus, cross-origin isolated and not (scripts/test-web.py)
#   make bench-web  the default picture's and a deep view's time in the page, on one thread and on every
#                   core, beside the desktop program (scripts/bench-web.py)

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
.DEFAULT_GOAL := build

NPROC := $(shell nproc 2>/dev/null || echo 2)
GENERATOR = $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
CMAKE_BUILD = cmake --build $(1) --parallel $(NPROC)
FORMAT_DIRS = $(wildcard src tests bench fuzz)

.PHONY: deps web-deps web web-serve test-web bench-web build run test test-arm64 test-portable ext-check bench monkey\
  fuzz golden-update install uninstall deb format format-check clean

deps:
	@scripts/install-deps.sh

# A folder configured earlier keeps its generator; only a new one gets Ninja.
define configure
	@if [ ! -f $(1)/CMakeCache.txt ]; then cmake -S . -B $(1) $(GENERATOR) $(2); else cmake -S . -B $(1) $(2) >/dev/null; fi
endef

build: deps
	$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DVELOMI_TESTS=OFF)
	$(call CMAKE_BUILD,build/release) --target velomi
	@echo "built build/release/velomi"

# The working folder is seeded with the shipped files; a file already there is never replaced.
run: build
	@mkdir -p run
	@for f in data/*; do \
	  name=$${f##*/}; \
	  [ -f "$$f" ] || continue; \
	  case "$$name" in *.py) continue;; esac; \
	  [ -e "run/$$name" ] || cp "$$f" "run/$$name"; \
	done
	build/release/velomi --dir run

test: deps
	$(call configure,build/asan,-DVELOMI_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
	$(call CMAKE_BUILD,build/asan)
	ctest --test-dir build/asan --output-on-failure -j$(NPROC)

# The whole suite (the golden corpus included) cross-built for ARM64 and run under qemu, where
# Ext is the software type: its pictures must be the x86 ones to the last bit.
test-arm64: deps
	@scripts/install-arm64-deps.sh
	$(call configure,build/arm64,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release)
	$(call CMAKE_BUILD,build/arm64)
	@# The window test under Xvfb waits on a real X server in real time; under the emulator the
	@# program is too slow for its waits, so it runs in the native suite only.
	ctest --test-dir build/arm64 --output-on-failure -j$(NPROC) -E '^XvfbWindow\.'

# The whole suite on x86 with the software type in place of the x87 one.
test-portable: deps
	$(call configure,build/portable,-DVELOMI_PORTABLE_EXT=ON -DCMAKE_BUILD_TYPE=Release)
	$(call CMAKE_BUILD,build/portable)
	ctest --test-dir build/portable --output-on-failure -j$(NPROC)

bench: deps
	$(call configure,build/bench,-DCMAKE_BUILD_TYPE=Release -DVELOMI_BENCH=ON -DVELOMI_TESTS=OFF)
	$(call CMAKE_BUILD,build/bench)
	@if [ -x build/bench/velomi_bench ]; then build/bench/velomi_bench; \
	else echo "no benchmarks yet (bench/ holds no sources): nothing to run"; fi
	build/bench/velomi_render_bench
	@if [ -x build/bench/velomi_ext_bench ]; then build/bench/velomi_ext_bench; fi
	@if build/bench/velomi movie --help >/dev/null 2>&1; then bench/movie/movie_bench.sh build/bench/velomi; fi
	@if [ -x build/bench/velomi_explore_bench ]; then build/bench/velomi_explore_bench; fi
	@if [ -x build/bench/velomi_deep_bench ]; then build/bench/velomi_deep_bench; fi

OPS ?= 1000000000
TEXTS ?= 10000000
STEPS ?= 1000000000
NEWTON ?= 1000000000
HELIX ?= 1000000000
ext-check: deps
	$(call configure,build/bench,-DCMAKE_BUILD_TYPE=Release -DVELOMI_BENCH=ON -DVELOMI_TESTS=OFF)
	$(call CMAKE_BUILD,build/bench) --target velomi_ext_check
	build/bench/velomi_ext_check --ops $(OPS) --texts $(TEXTS) --steps $(STEPS) --newton $(NEWTON) --helix $(HELIX)

RUNS ?= 200
SEED ?= 1
AS_ROOT = $(if $(filter 0,$(shell id -u)),,sudo -n)
monkey: deps
	@command -v python3 >/dev/null 2>&1 || $(AS_ROOT) sh -c 'apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends python3' </dev/null
	$(call configure,build/asan,-DVELOMI_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
	$(call CMAKE_BUILD,build/asan) --target velomi
	python3 scripts/monkey.py --binary build/asan/velomi --runs $(RUNS) --seed $(SEED)

fuzz: deps
	scripts/fuzz.sh

# The expected outputs of tests/golden/scenarios, recorded from the program as it is now.
golden-update: deps
	$(call configure,build/asan,-DVELOMI_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
	$(call CMAKE_BUILD,build/asan) --target velomi_tests
	scripts/golden-update.sh build/asan

PREFIX ?= /usr/local
DESTDIR ?=
# A relative DESTDIR means the same folder to the install (run here) and to the uninstall (run in
# the build folder): both are given it from here.
DESTDIR_ABS = $(if $(DESTDIR),$(abspath $(DESTDIR)))
install: deps
	$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DVELOMI_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	$(call CMAKE_BUILD,build/release)
	DESTDIR="$(DESTDIR_ABS)" cmake --install build/release

# Removes the files the last `make install` put in place (build/release/install_manifest.txt);
# give the same DESTDIR as to the install.
uninstall:
	DESTDIR="$(DESTDIR_ABS)" cmake --build build/release --target uninstall

# The package installs under /usr, whatever PREFIX the release build was configured with.
deb: deps
	$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DVELOMI_TESTS=OFF)
	$(call CMAKE_BUILD,build/release)
	rm -f build/release/velomi_*.deb
	cd build/release && cpack -G DEB
	scripts/check-deb.sh build/release/velomi_*.deb

# The web page: configured with emcmake in build/wasm, put together in build/web/.
web-deps:
	@scripts/install-web-deps.sh

web: web-deps
	@if [ ! -f build/wasm/CMakeCache.txt ]; then \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/wasm $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	    -DVELOMI_WEB_OUT=$(CURDIR)/build/web >/dev/null; fi
	NODE_PATH=/usr/share/nodejs $(call CMAKE_BUILD,build/wasm)
	@echo "built build/web/ (open it with: make web-serve)"

WEB_PORT ?= 8000
web-serve: web
	@echo "velomi at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	python3 scripts/web_serve.py --port $(WEB_PORT) build/web

test-web: web build
	node build/wasm/velomi_web_tests.js
	node --experimental-wasm-relaxed-simd build/wasm/velomi_web_tests_fma.js
	python3 scripts/test-web.py --web build/web --binary build/release/velomi --keep build/web-test

bench-web: web build
	python3 scripts/bench-web.py --web build/web --binary build/release/velomi

format:
	@find $(FORMAT_DIRS) -type f \( -name '*.cpp' -o -name '*.h' \) | xargs -r clang-format -i

format-check:
	@find $(FORMAT_DIRS) -type f \( -name '*.cpp' -o -name '*.h' \) | xargs -r clang-format --dry-run -Werror

clean:
	rm -rf build
