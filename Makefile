# The two commands a new user runs:
#   make run   set up, build, make the demo disc and run the game
#   make test  set up, build, make the demo disc and run every test
# PRESET=ci builds with the sanitizers (what CI runs); ARGS=... go to the game.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

define prepare
	scripts/setup
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)
endef

.PHONY: run test
run:
	$(prepare)
	$(BUILD)/game --disc $(BUILD)/disc $(ARGS)

test:
	$(prepare)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
