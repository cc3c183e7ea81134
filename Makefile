# Feltwise: the two set-up commands are `make run` and `make test`.
BUILD    ?= build
SANBUILD ?= build/san
WERROR   ?= OFF
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps build build-san test test-fast test-san fuzz bench run demo clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFELTWISE_WERROR=$(WERROR)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Every test: the unit and corpus tests, the parser tests under ASan/UBSan, then a bounded fuzz run.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-san
	scripts/run-fuzz.sh $(SANBUILD)/bin $(FUZZ_SECONDS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer tree: -O1 keeps the checks and runs the fuzzer about twice as fast as -O0.
$(SANBUILD)/build.ninja: CMakeLists.txt
	CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DFELTWISE_SANITIZE=ON -DFELTWISE_BENCH=OFF -DFELTWISE_WERROR=$(WERROR)

build-san: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

test-san: build-san
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: build-san
	scripts/run-fuzz.sh $(SANBUILD)/bin $(FUZZ_SECONDS)

bench: build
	scripts/run-bench.sh $(BUILD)

# Starts the server in the foreground on 127.0.0.1:8765 (data in ~/.feltwise/); Ctrl-C stops it.
# RUN_ARGS passes options, e.g. make run RUN_ARGS="--no-browser --port 8766".
run: build
	$(BUILD)/bin/feltwise-server $(RUN_ARGS)

# A first look without PokerStars: generated hands in $(BUILD)/demo/ (never ~/.feltwise), one
# table that keeps playing, and the browser opened on it; Ctrl-C stops it. DEMO_PORT picks the port.
DEMO_PORT ?= 8765
demo: build
	scripts/demo.sh $(BUILD) $(DEMO_PORT)

clean:
	rm -rf $(BUILD)
