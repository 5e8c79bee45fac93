# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test demo machine screenshots bench format clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

demo: build
	@bash scripts/demo.sh $(BUILD)

machine: build
	@$(BUILD)/bin/kelvane-machine --port 8000 --auto-run

screenshots: build
	@bash scripts/screenshots.sh $(BUILD)

bench: build
	@bash scripts/bench.sh $(BUILD)

format: configure
	@cmake --build $(BUILD) --target format

clean:
	@rm -rf $(BUILD)
