# The two commands a new user runs:
#   make run   set up, build, make the demo disc and run the game
#   make test  set up, build, make the demo disc and run every test
# PRESET=ci builds with the sanitizers (what CI runs); ARGS=... go to the game.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

# make run builds only the game and the demo disc (with the tools the disc
# needs); make test builds everything, tests and benchmarks too. CMake
# configures once (and again when the presets change); after that the build
# itself re-runs it when a CMakeLists.txt changes.
define prepare
	scripts/setup
	[ $(BUILD)/build.ninja -nt CMakePresets.json ] || cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) $(1)
endef

.PHONY: run test
run:
	$(call prepare,--target game disc)
	$(BUILD)/game --disc $(BUILD)/disc $(ARGS)

test:
	$(call prepare,)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
