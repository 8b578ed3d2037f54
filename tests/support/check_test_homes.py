#!/usr/bin/env python3
"""Checks that every test of a build runs in a home of its own.

Reads the tests as CTest knows them (ctest --show-only=json-v1) and fails if a
test lacks HOME or an XDG folder inside its own folder under the homes' root,
or its temporary and runtime folders in a folder of its own under the shared
root, shares its home or those with another test, or runs without the fixture
that makes them anew: such a test would write into the home of whoever runs
the suite, or meet another test (or the user's zolt) in a lock or a socket.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

XDG = {
    "XDG_CONFIG_HOME": "/.config",
    "XDG_DATA_HOME": "/.local/share",
    "XDG_STATE_HOME": "/.local/state",
    "XDG_CACHE_HOME": "/.cache",
    "XDG_DOCUMENTS_DIR": "/Documents",
}
SHARED = {"TMPDIR": "/t", "XDG_RUNTIME_DIR": "/r"}


def tests_as_ctest_knows_them(build):
    """The suite's tests as JSON, read by ctest from a copy of the build's
    test files: ctest run in the build itself writes its Testing/Temporary
    logs anew, and this test runs inside the suite whose log they are."""
    with tempfile.TemporaryDirectory() as copy:
        for folder, subfolders, files in os.walk(build):
            # Another build inside this one (the sanitizers') is no part
            # of its tests.
            subfolders[:] = [d for d in subfolders if not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
            if "CTestTestfile.cmake" in files:
                target = os.path.join(copy, os.path.relpath(folder, build))
                os.makedirs(target, exist_ok=True)
                shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
        return subprocess.run(["ctest", "--test-dir", copy, "--show-only=json-v1"],
                              check=True, capture_output=True, text=True).stdout


def main(build, root, shared_root):
    out = tests_as_ctest_knows_them(build)
    faults, homes, shareds = [], {}, {}
    for test in json.loads(out)["tests"]:
        name = test["name"]
        if name == "test_homes":
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = {}
        for item in props.get("ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value  # a later setting wins, as in CTest
        home = env.get("HOME")
        if home != f"{root}/{name}":
            faults.append(f"{name}: HOME is {home!r}, not its own folder under {root}")
            continue
        for key, tail in XDG.items():
            if env.get(key) != home + tail:
                faults.append(f"{name}: {key} is {env.get(key)!r}, not {home + tail}")
        shared = env.get("TMPDIR", "").removesuffix("/t")
        if os.path.dirname(shared) != shared_root:
            faults.append(f"{name}: TMPDIR is {env.get('TMPDIR')!r}, not in a folder of its own under {shared_root}")
        for key, tail in SHARED.items():
            if env.get(key) != shared + tail:
                faults.append(f"{name}: {key} is {env.get(key)!r}, not {shared + tail}")
        if shared in shareds:
            faults.append(f"{name}: shares its temporary folder with {shareds[shared]}")
        shareds[shared] = name
        if "test_homes" not in props.get("FIXTURES_REQUIRED", []):
            faults.append(f"{name}: does not require the fixture test_homes")
        if home in homes:
            faults.append(f"{name}: shares its home with {homes[home]}")
        homes[home] = name
    if len(homes) < 2:
        faults.append("fewer than two tests found")
    for f in faults:
        print(f)
    print(f"{len(homes)} tests checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
