"""scripts/build-web-deps.sh over stand-ins for emscripten, CMake and
dpkg-source: a library that fails to build must fail the script by name, and
the libraries are built once per script, source versions and compiler, in
the cache outside the clone, whichever clone asks and however many at once.
"""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "build-web-deps.sh"
LIBRARIES = ["zlib", "libsdl2", "box2d", "sqlite3", "libpng1.6"]
# A generous bound for a loaded machine; the stand-ins do no real work.
RUN_TIMEOUT_S = 300

# Each build stand-in fails when one of its arguments lies in the tree of the
# package named by $FAIL_PACKAGE, and notes every library it finishes.
FAILS = 'case " $* " in *"/${FAIL_PACKAGE:-none}_"*) exit 1;; esac\n'
TOOLS = {
    "dpkg-source": r"""
tree="$4"
mkdir -p "$tree"
# Half-way through the package named by $FAIL_UNPACK.
case "$3" in *"/${FAIL_UNPACK:-none}_"*) exit 1;; esac
cat > "$tree/configure" <<'END'
#!/bin/sh
printf 'sqlite3.c:\n\ttouch sqlite3.c sqlite3.h\n' > Makefile
END
chmod +x "$tree/configure"
touch "$tree/zlib.h" "$tree/zconf.h"
""",
    "emcmake": 'exec "$@"\n',
    "cmake": FAILS + r"""
if [ "$1" = --install ]; then echo "$2" >> "$BUILD_LOG"; fi
""",
    "emcc": r"""
if [ "$1" = -dumpversion ]; then echo "${EMCC_VERSION:-3.1.6}"; exit 0; fi
""" + FAILS + r"""
while [ $# -gt 0 ]; do [ "$1" = -o ] && touch "$2"; shift; done
""",
    "emar": FAILS + r"""
touch "$2"
echo "$2" >> "$BUILD_LOG"
""",
}


class BuildWebDepsTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="build-web-deps-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        tools = self.root / "tools"
        tools.mkdir()
        for name, body in TOOLS.items():
            tool = tools / name
            tool.write_text("#!/bin/sh\n" + body)
            tool.chmod(tool.stat().st_mode | stat.S_IXUSR)
        self.sources = self.root / "sources"
        self.sources.mkdir()
        for library in LIBRARIES:
            (self.sources / f"{library}_1.0-1.dsc").touch()
        # A copy of the script, so that a case can change its text.
        self.script = self.root / "scripts" / SCRIPT.name
        self.script.parent.mkdir()
        shutil.copy(SCRIPT, self.script)
        self.cache = self.root / "cache"
        self.log = self.root / "built.log"
        self.env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}",
                        QUIB_WEB_SOURCES=str(self.sources), XDG_CACHE_HOME=str(self.cache),
                        BUILD_LOG=str(self.log))

    def start(self, out, **env):
        return subprocess.Popen(["bash", str(self.script), str(self.root / out), "2"],
                                env=dict(self.env, **env), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def run_script(self, out="clone/deps", **env):
        process = self.start(out, **env)
        _, stderr = process.communicate(timeout=RUN_TIMEOUT_S)
        return process.returncode, stderr

    def built(self):
        """How many libraries were built since the last call."""
        count = len(self.log.read_text().splitlines()) if self.log.exists() else 0
        self.log.unlink(missing_ok=True)
        return count

    def test_a_failed_library_fails_the_script_by_name(self):
        for library in LIBRARIES:
            with self.subTest(library=library):
                shutil.rmtree(self.cache, ignore_errors=True)
                code, stderr = self.run_script(FAIL_PACKAGE=library)
                self.assertNotEqual(code, 0)
                last_line = stderr.strip().rpartition("\n")[2]
                self.assertIn(library, last_line.split())
                self.assertFalse((self.root / "clone/deps/prefix").exists())

    def test_a_failed_unpack_fails_the_script_by_name_and_keeps_no_half_tree(self):
        code, stderr = self.run_script(FAIL_UNPACK="box2d")
        self.assertNotEqual(code, 0)
        self.assertIn("cannot unpack box2d_1.0-1", stderr)
        self.assertIn("box2d", stderr.strip().rpartition("\n")[2].split())
        self.assertEqual(list(self.cache.glob("quib/web-deps/*/src/box2d*")), [])
        self.built()
        self.assertEqual(self.run_script()[0], 0)
        # box2d itself and the libraries that come after it.
        self.assertGreater(self.built(), 0)

    def test_a_second_clone_takes_the_cached_libraries(self):
        self.assertEqual(self.run_script("first/deps")[0], 0)
        self.assertEqual(self.built(), len(LIBRARIES))
        self.assertEqual(self.run_script("second/deps")[0], 0)
        self.assertEqual(self.built(), 0)
        first = (self.root / "first/deps/prefix").resolve()
        self.assertEqual((self.root / "second/deps/prefix").resolve(), first)
        self.assertTrue(first.is_relative_to(self.cache / "quib" / "web-deps"))

    def test_what_builds_the_libraries_again(self):
        def new_version():
            (self.sources / "box2d_1.0-1.dsc").rename(self.sources / "box2d_1.0-2.dsc")

        def edited_script():
            with self.script.open("a") as script:
                script.write("# edited\n")

        cases = [
            ("nothing changed", lambda: None, {}, 0),
            ("a source package's new version", new_version, {}, len(LIBRARIES)),
            ("the script's text", edited_script, {}, len(LIBRARIES)),
            ("emscripten's version", lambda: None, {"EMCC_VERSION": "9.9.9"}, len(LIBRARIES)),
        ]
        for name, change, env, rebuilt in cases:
            with self.subTest(name):
                shutil.rmtree(self.cache, ignore_errors=True)
                self.assertEqual(self.run_script()[0], 0)
                self.built()
                change()
                self.assertEqual(self.run_script(**env)[0], 0)
                self.assertEqual(self.built(), rebuilt)

    def test_a_run_after_a_failure_builds_only_what_is_missing(self):
        self.assertNotEqual(self.run_script(FAIL_PACKAGE="libpng1.6")[0], 0)
        self.built()
        self.assertEqual(self.run_script()[0], 0)
        # libpng alone: the others were done.
        self.assertEqual(self.built(), 1)

    def test_two_clones_at_once_build_once(self):
        runs = [self.start(f"clone{n}/deps") for n in range(2)]
        for run in runs:
            run.communicate(timeout=RUN_TIMEOUT_S)
            self.assertEqual(run.returncode, 0)
        self.assertEqual(self.built(), len(LIBRARIES))


if __name__ == "__main__":
    unittest.main()
