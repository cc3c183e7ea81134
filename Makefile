# Feltwise: the two set-up commands are `make run` and `make test`.
BUILD    ?= build
SANBUILD ?= build/san
WERROR   ?= OFF
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 60

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFELTWISE_WERROR=$(WERROR)
# The pages' npm project; npm never downloads a browser (the tests use Debian's chromium).
WEB      = web
NPM      = cd $(WEB) && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm
WEB_DEPS = $(WEB)/node_modules/.package-lock.json

.PHONY: all deps deps-test build build-server build-web build-san test test-fast test-san \
  test-web fuzz bench run demo clean format format-check

all: build

# What building and running need; deps-test adds what only the tests and benchmarks need.
deps:
	@scripts/install-deps.sh debian-packages.txt

deps-test:
	@scripts/install-deps.sh debian-packages.txt debian-packages-test.txt

$(BUILD)/build.ninja: CMakeLists.txt
	$(CONFIGURE)

# The server, feltwise-cli (and the tests and benchmarks when their packages are installed),
# then the pages into web/dist.
build: deps
	$(MAKE) build-server build-web

build-server: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# npm ci runs when web/node_modules is missing or older than package-lock.json.
$(WEB_DEPS): $(WEB)/package-lock.json
	$(NPM) ci

build-web: $(WEB_DEPS)
	$(NPM) run build

# Every test: the unit and corpus tests, the parser and desktop-core tests under ASan/UBSan, a bounded fuzz run,
# then the pages' type check, unit tests, build and browser tests. The tree is configured again
# so that it picks up the test packages deps-test may just have installed.
test: deps-test
	$(CONFIGURE)
	$(MAKE) build-server build-web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-san
	clang-format --dry-run -Werror $(CXX_SOURCES)
	scripts/run-fuzz.sh $(SANBUILD)/bin $(FUZZ_SECONDS)
	$(MAKE) test-web

test-fast: deps-test
	$(CONFIGURE)
	$(MAKE) build-server build-web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The pages' checks; the browser tests start $(BUILD)/bin/feltwise-server themselves and
# leave their screenshots in build/web-shots/.
test-web: $(WEB_DEPS)
	$(NPM) run format:check
	$(NPM) run typecheck
	$(NPM) run test:unit
	$(NPM) run build
	export FELTWISE_SERVER=$(abspath $(BUILD))/bin/feltwise-server \
	  FELTWISE_CLI=$(abspath $(BUILD))/bin/feltwise-cli && $(NPM) run test:e2e

# The sanitizer tree: -O1 keeps the checks and runs the fuzzer about twice as fast as -O0.
$(SANBUILD)/build.ninja: CMakeLists.txt
	CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DFELTWISE_SANITIZE=ON -DFELTWISE_BENCH=OFF -DFELTWISE_WERROR=$(WERROR)

build-san: deps-test $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

test-san: build-san
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: build-san
	scripts/run-fuzz.sh $(SANBUILD)/bin $(FUZZ_SECONDS)

bench: deps-test
	$(CONFIGURE)
	$(MAKE) build-server build-web
	scripts/run-bench.sh $(BUILD)

# Starts the product in the foreground (Ctrl-C stops it): the desktop app build/bin/Feltwise
# when a display is available (DISPLAY or WAYLAND_DISPLAY set) and the app was built, else the
# server on 127.0.0.1:8765 with the browser (data in ~/.feltwise/). RUN=app or RUN=server
# chooses; RUN_ARGS passes options to the server, e.g. make run RUN=server RUN_ARGS="--port 8766".
RUN ?=
run: build
	@if [ "$(RUN)" = app ] || { [ "$(RUN)" != server ] && [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] \
	    && [ -x $(BUILD)/bin/Feltwise ]; }; then \
	  echo "make run: the desktop app ($(BUILD)/bin/Feltwise)"; exec $(BUILD)/bin/Feltwise; \
	else \
	  echo "make run: the server with the browser (no display, or RUN=server)"; \
	  exec $(BUILD)/bin/feltwise-server $(RUN_ARGS); \
	fi

# A first look without PokerStars: generated hands in $(BUILD)/demo/ (never ~/.feltwise), one
# table that keeps playing, and the browser opened on it; Ctrl-C stops it. DEMO_PORT picks the port.
DEMO_PORT ?= 8765
demo: build
	scripts/demo.sh $(BUILD) $(DEMO_PORT)

# The formatters: clang-format (.clang-format) over our C++, Prettier (web/.prettierrc.json) over
# the pages. format-check changes nothing and fails on a file that is not formatted.
CXX_SOURCES = $(shell git ls-files 'server/*.cpp' 'server/*.h' 'tools/*.cpp' 'tools/*.h' \
  'desktop/*.cpp' 'desktop/*.h')

format: $(WEB_DEPS)
	clang-format -i $(CXX_SOURCES)
	$(NPM) run format

format-check: $(WEB_DEPS)
	clang-format --dry-run -Werror $(CXX_SOURCES)
	$(NPM) run format:check

clean:
	rm -rf $(BUILD) $(WEB)/dist
