# Every target installs what is missing first, so each works on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test test-core demo machine screenshots bench format format-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

# The core library, the simulator and the core tests alone, without Qt Gui or Widgets.
test-core: deps
	@cmake -S . -B $(BUILD)-core $(CMAKE_FLAGS) -DKELVANE_GUI=OFF >/dev/null
	@cmake --build $(BUILD)-core -j$(JOBS)
	@cd $(BUILD)-core && ctest --output-on-failure -j$(JOBS) --timeout 300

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

# clang-format as a dry run: lists every line it would change and fails; installs nothing.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD) $(BUILD)-core
