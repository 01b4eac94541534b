// ESLint's settings for the project's JavaScript: `make lint` runs it, at the versions that
// tools/lint/package-lock.json pins. The packages are installed in the build folder, not here,
// and found through NODE_PATH, which only require() reads.
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const js = require('@eslint/js');
const globals = require('globals');

// The names of the program's runtime, around the library's functions in the page, where the
// tests' and the benchmark's page functions run too.
const runtime = {
  Module: 'readonly',
  callMain: 'readonly',
  HEAP8: 'readonly',
  HEAPU8: 'readonly',
  HEAP16: 'readonly',
  HEAPU16: 'readonly',
  HEAP32: 'readonly',
  HEAPU32: 'readonly',
  HEAPF32: 'readonly',
  HEAPF64: 'readonly',
  UTF8ToString: 'readonly',
  stringToUTF8: 'readonly',
  lengthBytesUTF8: 'readonly',
  stackSave: 'readonly',
  stackRestore: 'readonly',
  stackAlloc: 'readonly',
};

// What Emscripten gives a --js-library file besides: its calls for the library, and the
// library's own `$VW`, which the runtime defines as the global VW.
const library = {
  LibraryManager: 'readonly',
  mergeInto: 'readonly',
  autoAddDeps: 'readonly',
  VW: 'readonly',
};

export default [
  js.configs.recommended,
  {
    linterOptions: {reportUnusedDisableDirectives: 'error'},
  },
  {
    // The page's scripts, run in the browser as classic scripts. 2022's language is what
    // Debian's Emscripten (its acorn) and the three browsers all read.
    files: ['vcl/web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: globals.browser,
    },
  },
  {
    // The page's side of the browser backend, linked into the program with --js-library.
    files: ['vcl/web/WebPage.js'],
    languageOptions: {globals: {...globals.browser, ...runtime, ...library}},
  },
  {
    // The page's tests and benchmark: node modules that also hand functions to the page, where
    // they run with the browser's names.
    files: ['tests/web/**/*.mjs', 'bench/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: {...globals.node, ...globals.browser, ...runtime},
    },
  },
];
