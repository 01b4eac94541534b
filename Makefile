# The two everyday commands: `make run` plays, `make test` tests. Each first installs
# the Debian packages that are missing, then configures and builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?=
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory
# Every build stamps the commit's time, never the clock's, wherever a time is stamped (Qt's
# resource compiler, the .deb's files): two checkouts of one commit build the same bytes.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH

ifeq ($(SANITIZE),1)
  BUILD := build-sanitize
  CMAKE_FLAGS += -DVIRDALON_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all packages configure build run test bench package assets references format format-check clean

all: build

packages:
	@sh scripts/ensure-packages

configure: packages
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/virdalon

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Figures for timer fidelity, cost, start-up and memory; needs an idle machine to mean much.
bench: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench-virdalon

# A .deb in build/: sudo apt install ./build/virdalon_*.deb
package: build
	cd $(BUILD) && cpack -G DEB

# Regenerates the committed pictures under assets/ from their generator.
assets: build
	./$(BUILD)/make-assets assets

# Redraws the window's reference pictures under tests/references/; look at each before committing.
references: build
	VIRDALON_REDRAW_REFERENCES=1 QT_QPA_PLATFORM=offscreen ./$(BUILD)/picture_tests
	VIRDALON_REDRAW_REFERENCES=1 QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 ./$(BUILD)/picture_tests

format: packages
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails, naming the files, when any C++ file is not as clang-format would write it.
format-check: packages
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize
