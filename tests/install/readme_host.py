#!/usr/bin/env python3
"""The README's host, built and run as the README says, against an installed package.

    readme_host.py README PREFIX WORK_DIR BACKEND MEDIA

Takes from README the host's source (the C++ block that begins "// my_host.cpp"), its
CMakeLists.txt (the CMake block of project(my_host)) and the two build commands (the shell blocks
holding "-DCMAKE_PREFIX_PATH" and "pkg-config --cflags --libs OrvaneTVSDK"), runs each command in
its own copy of the host's folder with `prefix` set to PREFIX, starts the demo's backend on free
ports with its settings written to a scratch folder, and runs both programs against it at once:
the CMake-built one as it is, the pkg-config one with --quiet. Each must exit 0 having played the
channel, had its tap taken and written its picture, without the library folder on the loader's
path; the quiet one must print nothing of the SDK's console. Exits 1 naming what failed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time

BLOCK = re.compile(r"^```(\w+)\n(.*?)^```", re.S | re.M)


def fail(message):
    print(f"readme host: {message}", flush=True)
    sys.exit(1)


def readme_blocks(path):
    with open(path, encoding="utf-8") as f:
        blocks = BLOCK.findall(f.read())

    def one(language, test, what):
        found = [body for kind, body in blocks if kind == language and test(body)]
        if len(found) != 1:
            fail(f"the README has {len(found)} {what} blocks, not one")
        return found[0]

    return {
        "source": one("cpp", lambda b: b.startswith("// my_host.cpp"), "host source"),
        "cmake": one("cmake", lambda b: "project(my_host" in b, "host CMakeLists.txt"),
        "find_package": one("sh", lambda b: "-DCMAKE_PREFIX_PATH" in b, "find_package build"),
        "pkg_config": one("sh", lambda b: "pkg-config --cflags --libs OrvaneTVSDK" in b, "pkg-config build"),
    }


def build(folder, blocks, command, prefix):
    os.makedirs(folder)
    with open(os.path.join(folder, "my_host.cpp"), "w", encoding="utf-8") as f:
        f.write(blocks["source"])
    with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(blocks["cmake"])
    env = dict(os.environ, prefix=prefix)
    env.pop("PKG_CONFIG_PATH", None)
    result = subprocess.run(["bash", "-euc", command], cwd=folder, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=240)
    if result.returncode != 0:
        fail(f"the README's build command failed in {folder}:\n{command}\n{result.stdout}")


class Backend:
    def __init__(self, script, media, settings):
        self.process = subprocess.Popen(
            [sys.executable, script, "--port", "0", "--settings-dir", settings, "--media", media],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith("backend: ready "):
                self.addresses = json.loads(line[len("backend: ready "):])
                return
        self.stop()
        fail("the demo backend did not start")

    def stop(self):
        # Closing its stdin stops it and everything it started.
        if self.process.stdin:
            self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    readme, prefix, work, backend_script, media = sys.argv[1:6]
    blocks = readme_blocks(readme)
    shutil.rmtree(work, ignore_errors=True)
    hosts = {"find_package": os.path.join(work, "find_package"), "pkg_config": os.path.join(work, "pkg_config")}
    for name, folder in hosts.items():
        build(folder, blocks, blocks[name], prefix)
    programs = {"find_package": os.path.join(hosts["find_package"], "build", "my_host"),
                "pkg_config": os.path.join(hosts["pkg_config"], "my_host")}
    for name, program in programs.items():
        if not os.access(program, os.X_OK):
            fail(f"the {name} build made no {program}")

    settings = os.path.join(work, "settings")
    backend = Backend(backend_script, media, settings)
    try:
        env = {key: value for key, value in os.environ.items()
               if key not in ("LD_LIBRARY_PATH", "OTV_RESOURCES_DIR", "DISPLAY", "WAYLAND_DISPLAY")}
        env["OTV_HOST_RESOURCES_DIR"] = settings
        channel = backend.addresses["channel"]
        # The SDK's console is standard output; the system libraries' warnings go to standard error.
        running = {
            "find_package": subprocess.Popen([programs["find_package"], channel], cwd=hosts["find_package"], env=env,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True),
            "pkg_config": subprocess.Popen([programs["pkg_config"], channel, "--quiet"], cwd=hosts["pkg_config"],
                                           env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True),
        }
        outputs = {}
        for name, process in running.items():
            try:
                outputs[name], errors = process.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                outputs[name], errors = process.communicate()
                fail(f"the {name} host did not end:\n{outputs[name]}{errors}")
            print(f"--- the {name} host (exit {process.returncode}):\n{outputs[name]}{errors}", flush=True)
            if process.returncode != 0:
                fail(f"the {name} host exited with {process.returncode}")
    finally:
        backend.stop()

    for name, output in outputs.items():
        lines = output.splitlines()
        for expected in ("state playing", "tap taken"):
            if expected not in lines:
                fail(f"the {name} host did not print \"{expected}\"")
        picture = os.path.join(hosts[name], "my_host.png")
        if not os.path.isfile(picture) or os.path.getsize(picture) == 0:
            fail(f"the {name} host wrote no picture")
    own = re.compile(r"^(state|error|reachable|tap) ")
    loud = [line for line in outputs["find_package"].splitlines() if not own.match(line)]
    quiet = [line for line in outputs["pkg_config"].splitlines() if not own.match(line)]
    if not loud:
        fail("the find_package host printed none of the SDK's console")
    if quiet:
        fail("the --quiet host printed the SDK's console:\n" + "\n".join(quiet))
    print("readme host: built both ways, played, tapped and drew", flush=True)


if __name__ == "__main__":
    main()
