# The two everyday commands: `make run` plays, `make test` tests. Each first installs
# the Debian packages that are missing, then configures and builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?=
# Added to what the presets set: `make build CMAKE_FLAGS=-DVIRDALON_FONT_SANS=/path/to/font.ttf`.
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory
# Every build stamps the commit's time, never the clock's, wherever a time is stamped (Qt's
# resource compiler, the .deb's files): two checkouts of one commit build the same bytes. A
# source tarball (make dist) carries the time in .source-stamp, for it has no git history.
SOURCE_DATE_EPOCH ?= $(shell if [ -f .source-stamp ]; then sed -n 's/^date //p' .source-stamp; \
                       else git log -1 --format=%ct 2>/dev/null || echo 0; fi)
export SOURCE_DATE_EPOCH
# CPack's archives (libarchive) cannot read a folder whose name is not ASCII in the C locale of a
# system with none set: it packs in UTF-8, which changes no byte of a package.
CPACK = LC_ALL=C.UTF-8 cpack

# The Linux build's folder as an absolute path, for the other builds that run its tools; a folder
# may hold a space, which make's own $(abspath) would split at.
BUILD_PATH = $(if $(filter /%,$(firstword $(BUILD))),$(BUILD),$(CURDIR)/$(BUILD))
VERSION := $(shell sed -n 's/^Virdalon \([0-9.]*\) ([0-9-]*)$$/\1/p' NEWS | head -n 1)

# The builds' settings are CMakePresets.json's, which IDEs and `cmake --workflow --preset linux`
# read too; the Makefile adds the packages, the folder and CMAKE_FLAGS.
ifeq ($(SANITIZE),1)
  BUILD := build-sanitize
  PRESET := sanitize
else
  PRESET := linux
endif

# The Windows build, cross-compiled with MinGW-w64 and tested under Wine, in its own folder:
# WINDOWS_ARCH=i686 for 32-bit Windows, its tests run where wine32 (of Debian's i386) is installed.
WINDOWS_ARCH ?= x86_64
ifeq ($(WINDOWS_ARCH),x86_64)
  WINDOWS_BUILD ?= build-windows
  WINDOWS_PRESET := windows
else
  WINDOWS_BUILD ?= build-windows-$(WINDOWS_ARCH)
  WINDOWS_PRESET := windows-$(WINDOWS_ARCH)
endif

.PHONY: all help packages configure build run test bench bench-xvfb bench-startup package dist release \
        assets references format format-check clean windows-configure windows test-windows \
        bench-windows package-windows references-windows web-configure web run-web test-web \
        bench-web package-web web-node-modules lint lint-packages lint-node-modules

# Builds the game and its tools (the default).
all: build

# This list: every target, with the first sentence of the comment above it.
help:
	@awk '/^# / { text = text (text == "" ? "" : " ") substr($$0, 3); next } \
	  /^[a-z][a-z-]*:([^=]|$$)/ { sub(/:.*/, ""); sub(/\. .*/, ".", text); printf "  %-18s %s\n", $$0, text } \
	  /^$$|^[a-z][a-z-]*:/ { text = "" }' "$(firstword $(MAKEFILE_LIST))"

# Installs the Debian packages that the build needs and that are missing.
packages:
	@sh scripts/ensure-packages

# Configures the build folder, BUILD (build/), by the preset.
configure: packages
	@cmake --preset $(PRESET) -B "$(BUILD)" $(CMAKE_FLAGS) >/dev/null

# Builds the game, its tools and its tests.
build: configure
	@cmake --build "$(BUILD)" -j $(JOBS)

# Plays the game.
run: build
	"./$(BUILD)/virdalon"

# Runs the tests, or those whose names match a regular expression: `make test TEST=RaceSim`.
TEST ?=
test: build
	cd "$(BUILD)" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(if $(TEST),-R '$(TEST)')

# Figures for timer fidelity, cost, start-up and memory; needs an idle machine to mean much.
# BENCH_ARGS are bench-virdalon's: `make bench BENCH_ARGS="--races 10 --launches 3"`.
BENCH_ARGS ?=
bench: build
	QT_QPA_PLATFORM=offscreen "./$(BUILD)/bench-virdalon" $(BENCH_ARGS)

# The same figures with the windows on a real X server (Xvfb with openbox, Qt's xcb platform),
# where each moment's paint goes through the server.
bench-xvfb: build
	sh bench/x-bench.sh "$(BUILD)" $(BENCH_ARGS)

# Start-up and memory alone, against the bare and the plain Qt window, LAUNCHES starts of each
# in turns: offscreen, then on a real X server as bench-xvfb.
LAUNCHES ?= 21
bench-startup: build
	QT_QPA_PLATFORM=offscreen "./$(BUILD)/bench-virdalon" --startup-only --launches $(LAUNCHES)
	sh bench/x-bench.sh "$(BUILD)" --startup-only --launches $(LAUNCHES)

# A .deb in build/: sudo apt install ./build/virdalon_*.deb. CPack gives the archive's members
# the modes its files have, so the umask is set: the same bytes whatever the builder's.
package: build
	cd "$(BUILD)" && umask 022 && $(CPACK) -G DEB

# build/virdalon-<version>.tar.gz: the source tarball of the commit checked out, from git; the
# same bytes from any clone of it.
dist:
	@sh scripts/dist "$(BUILD)"

# Everything a release publishes, in release/: the source tarball, the .deb, the Windows zip and
# installer, and SHA256SUMS over them.
release: dist package package-windows
	rm -rf release && mkdir release
	cp "$(BUILD)/virdalon-$(VERSION).tar.gz" "$(BUILD)"/virdalon_$(VERSION)_*.deb \
	  "$(WINDOWS_BUILD)"/virdalon-$(VERSION)-win*.zip "$(WINDOWS_BUILD)"/virdalon-$(VERSION)-win*.exe release/
	cd release && sha256sum virdalon* >SHA256SUMS && cat SHA256SUMS

# Regenerates the committed pictures under assets/ from their generator.
assets: build
	"./$(BUILD)/make-assets" assets

# Redraws the window's reference pictures under tests/references/; look at each before committing.
references: build
	VIRDALON_REDRAW_REFERENCES=1 QT_QPA_PLATFORM=offscreen "./$(BUILD)/picture_tests"
	VIRDALON_REDRAW_REFERENCES=1 QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "./$(BUILD)/picture_tests"

# Configures the Windows build's folder, installing MinGW-w64 and Wine if missing.
windows-configure:
	@sh scripts/ensure-packages scripts/debian-packages-windows.txt \
	  scripts/debian-packages-windows-$(WINDOWS_ARCH).txt
	@cmake --preset $(WINDOWS_PRESET) -B "$(WINDOWS_BUILD)" --no-warn-unused-cli \
	  -DVIRDALON_HOST_BUILD="$(BUILD_PATH)" >/dev/null

# The Windows build, in WINDOWS_BUILD (build-windows/).
windows: windows-configure
	@cmake --build "$(WINDOWS_BUILD)" -j $(JOBS)

# Under Wine, in a Wine prefix of the build folder's own (made once, about 10 s), on an Xvfb of
# its own; the Linux build runs race-sim's table against race-sim.exe.
test-windows: build windows
	cd "$(WINDOWS_BUILD)" && ctest --output-on-failure -j $(JOBS) $(if $(TEST),-R '$(TEST)')

# The Windows build's figures under Wine in Xvfb: the same races as make bench, with the CPU of
# the game and of Wine's server, and how soon the window is up. Needs an idle machine to mean much.
bench-windows: windows
	bash bench/wine-bench.sh "$(WINDOWS_BUILD)"

# Redraws the Win32 backend's references under tests/references/win32/; look at each.
references-windows: windows
	cd "$(WINDOWS_BUILD)" && run="$(CURDIR)/scripts/wine-run" && prefix="$$PWD/wine-prefix" && \
	  DISPLAY= "$$run" --prefix "$$prefix" --start && \
	  VIRDALON_REDRAW_REFERENCES=1 DISPLAY= "$$run" --prefix "$$prefix" ./render_tests.exe; \
	  status=$$?; "$$run" --prefix "$$prefix" --stop; exit $$status

# build-windows/virdalon-<version>-win64.zip and the installer virdalon-<version>-win64.exe.
package-windows: windows
	cd "$(WINDOWS_BUILD)" && $(CPACK)

# The browser build, compiled with Emscripten into build-web/ and tested in Debian's Chromium,
# Firefox and WebKitGTK (cmake --workflow --preset web does the same). Emscripten's JavaScript
# passes find Debian's acorn only on Debian's node path, which a node from elsewhere does not search.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):)/usr/share/nodejs

# Configures the browser build's folder, installing Emscripten and Chromium if missing.
web-configure:
	@sh scripts/ensure-packages scripts/debian-packages-web.txt
	@emcmake cmake -S . -B "$(WEB_BUILD)" -DCMAKE_BUILD_TYPE=Release -DVIRDALON_WERROR=ON \
	  -DVIRDALON_HOST_BUILD="$(BUILD_PATH)" >/dev/null

# The browser build, in WEB_BUILD (build-web/).
web: web-configure
	@cmake --build "$(WEB_BUILD)" -j $(JOBS)

# Serves the page on this machine alone; open the address it prints.
run-web: web
	@echo "The game is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	@cd "$(WEB_BUILD)/page" && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The clients the page's tests drive the engines with, puppeteer-core (Chromium, Firefox) and
# selenium-webdriver (WebKitGTK), at the versions package-lock.json pins (tests/web/CMakeLists.txt).
# npm comes with a node from elsewhere; with Debian's it is a package of its own.
web-node-modules: web-configure
	@command -v npm >/dev/null 2>&1 || sh scripts/ensure-packages scripts/debian-packages-web-npm.txt
	@cmake --build "$(WEB_BUILD)" --target web-node-modules

# The suites under node, and the page in Chromium, Firefox and WebKitGTK; the Linux build's
# race-sim replays the page's races. One engine's cases alone: cd build-web && ctest -L firefox.
test-web: build web web-node-modules
	cd "$(WEB_BUILD)" && ctest --output-on-failure -j $(JOBS) $(if $(TEST),-R '$(TEST)')

# The races in Chromium, Firefox and WebKitGTK side by side against their replay: lateness,
# stretch, the renderer's CPU against a bare page repainting the same moments' strips in the same
# run, the time to the first frame. Needs an idle machine to mean much.
bench-web: build web web-node-modules
	node bench/web-bench.mjs "$(WEB_BUILD)" "$(BUILD)/race-sim"

# build-web/virdalon-<version>-web.zip: the page's files, for any static host.
package-web: web
	cd "$(WEB_BUILD)" && $(CPACK)

# The JavaScript linter and formatter, ESLint and Prettier, at the versions that
# tools/lint/package-lock.json pins, in the build folder: installed again only when the lock
# changes, so that once installed make lint and make format run offline. The configuration
# (eslint.config.mjs, .prettierrc.json) finds the packages through NODE_PATH.
LINT_NPM := $(BUILD)/lint-npm
LINT_MODULES = "$$(cd "$(LINT_NPM)" && pwd)/node_modules"
ESLINT = NODE_PATH=$(LINT_MODULES):"$$NODE_PATH" node $(LINT_MODULES)/eslint/bin/eslint.js
PRETTIER = node $(LINT_MODULES)/prettier/bin/prettier.cjs
JS_FILES = $$(git ls-files '*.js' '*.mjs')
# clang-tidy's checks differ from one version to the next; the findings held at zero are 14's.
CLANG_TIDY ?= clang-tidy-14

# Installs clang-tidy, shellcheck and node for make lint, and npm where none is found.
lint-packages:
	@sh scripts/ensure-packages scripts/debian-packages-lint.txt
	@command -v npm >/dev/null 2>&1 || sh scripts/ensure-packages scripts/debian-packages-web-npm.txt

# Installs ESLint and Prettier at the versions the lock pins, once.
lint-node-modules: lint-packages
	@mkdir -p "$(LINT_NPM)"
	@cp tools/lint/package.json tools/lint/package-lock.json "$(LINT_NPM)/"
	@if ! cmp -s tools/lint/package-lock.json "$(LINT_NPM)/node_modules/.package-lock.json.ci"; then \
	  cd "$(LINT_NPM)" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error && \
	  cp package-lock.json node_modules/.package-lock.json.ci; fi

# Formats every C++ file as clang-format writes it, and every JavaScript file as Prettier does.
format: packages lint-node-modules
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	$(PRETTIER) --write $(JS_FILES)

# Fails, naming the files, when any C++ or JavaScript file is not as clang-format or Prettier
# would write it.
format-check: packages lint-node-modules
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	$(PRETTIER) --check $(JS_FILES)

# Every language's linter, each at zero findings, the quick ones first: shellcheck on every shell
# script, ESLint on the JavaScript, the formatting as format-check, then clang-tidy (.clang-tidy)
# on our C++ sources as the Linux and the Windows build compile them.
lint: lint-node-modules build windows
	@bash tools/lint/shellcheck.sh
	@echo "eslint:" $(JS_FILES) >&2
	@$(ESLINT) --max-warnings 0 $(JS_FILES)
	@$(MAKE) format-check
	@JOBS=$(JOBS) CLANG_TIDY=$(CLANG_TIDY) bash tools/lint/clang-tidy.sh "$(BUILD)"
	@JOBS=$(JOBS) CLANG_TIDY=$(CLANG_TIDY) bash tools/lint/clang-tidy.sh "$(WINDOWS_BUILD)"

# Removes every build folder and release/.
clean:
	rm -rf build build-sanitize build-windows build-windows-i686 build-web release
