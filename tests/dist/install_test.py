#!/usr/bin/env python3
"""The installed game: `cmake --install` into a prefix that is then moved, and the Debian package.

    install_test.py --build-dir BUILD prefix   # install, move, check the layout, run from there
    install_test.py --build-dir BUILD deb      # cpack -G DEB once: control fields, contents, a run
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

VERSION = "0.1.0"

# Every installed prefix has these, relative to it.
LAYOUT = [
    "bin/hueleaf",
    "bin/hueleaf-svg",
    "bin/hueleaf-catalog",
    "bin/hueleaf-data",
    "bin/hueleaf-sounds",
    "share/hueleaf/bucket/colorings/info.json",
    "share/hueleaf/bucket/colorings/svg/leaf.svg",
    "share/hueleaf/bucket/colorings/png_white/leaf.png",
    "share/hueleaf/bucket/remote_config.json",
    "share/hueleaf/ui/logo_leaf.svg",
    "share/hueleaf/sounds/chime.wav",
    "share/applications/hueleaf.desktop",
    "share/metainfo/com.varnelo.hueleaf.metainfo.xml",
    "share/icons/hicolor/scalable/apps/hueleaf.svg",
    "share/icons/hicolor/16x16/apps/hueleaf.png",
    "share/icons/hicolor/64x64/apps/hueleaf.png",
    "share/icons/hicolor/256x256/apps/hueleaf.png",
    "share/man/man6/hueleaf.6",
    "share/doc/hueleaf/LICENSE",
    "share/doc/hueleaf/LICENSE-ASSETS",
    "share/doc/hueleaf/THIRD-PARTY",
]

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def game_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null")
    # Mesa's one-time allocations are no leak of ours (see tests/app/CMakeLists.txt).
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
    return env


def run_installed_game(prefix, work):
    """The game of `prefix`: --version, then a short headless run that draws the menu."""
    exe = os.path.join(prefix, "bin", "hueleaf")
    version = subprocess.run([exe, "--version"], capture_output=True, text=True, env=game_env())
    check(version.returncode == 0 and version.stdout.strip() == "hueleaf " + VERSION,
          "--version prints the version: " + repr(version.stdout.strip()))
    data = os.path.join(work, "data")
    shot = os.path.join(work, "menu.png")
    run = subprocess.run([exe, "--headless", "--fixed-dt", "0.05", "--seed", "7", "--data-dir", data,
                          "--screenshot", "0.5:" + shot, "--quit-after", "0.6"],
                         capture_output=True, text=True, env=game_env(), timeout=120)
    log = run.stdout + run.stderr
    check(run.returncode == 0, "the installed game runs headless and quits with 0 (log:\n" + log[-2000:] + ")")
    assets = os.path.realpath(os.path.join(prefix, "share", "hueleaf"))
    check("Game files: " + assets in log, "the game reads its files from " + assets)
    check("Window icon" not in log and "No window icon" not in log, "the window icon is found")
    check(os.path.isfile(shot) and os.path.getsize(shot) > 10000, "a frame of the menu was drawn")


def validate_metadata(prefix):
    desktop = os.path.join(prefix, "share", "applications", "hueleaf.desktop")
    if shutil.which("desktop-file-validate"):
        r = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        check(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: " + r.stdout.strip())
    with open(desktop, encoding="utf-8") as f:
        entry = f.read()
    check("Categories=Game;" in entry and "Exec=hueleaf\n" in entry and "Icon=hueleaf\n" in entry,
          "the menu entry starts hueleaf with its icon, in Game")
    if shutil.which("appstreamcli"):
        metainfo = os.path.join(prefix, "share", "metainfo", "com.varnelo.hueleaf.metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        check(r.returncode == 0, "appstreamcli validate: " + r.stdout.strip())


def test_prefix(build, work):
    first = os.path.join(work, "first")
    r = subprocess.run(["cmake", "--install", build, "--prefix", first], capture_output=True, text=True)
    check(r.returncode == 0, "cmake --install succeeds " + r.stderr[-500:])
    moved = os.path.join(work, "elsewhere", "prefix")
    os.makedirs(os.path.dirname(moved))
    os.rename(first, moved)
    for path in LAYOUT:
        check(os.path.isfile(os.path.join(moved, path)), "installed: " + path)
    validate_metadata(moved)
    run_installed_game(moved, work)


def control_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()


def test_deb(build, work):
    r = subprocess.run(["cpack", "-G", "DEB", "-B", os.path.join(work, "package"),
                        "--config", os.path.join(build, "CPackConfig.cmake")], capture_output=True, text=True)
    check(r.returncode == 0, "cpack -G DEB succeeds " + (r.stdout + r.stderr)[-1500:])
    debs = [f for f in os.listdir(os.path.join(work, "package")) if f.endswith(".deb")]
    check(len(debs) == 1, "one package: " + " ".join(debs))
    if not debs:
        return
    deb = os.path.join(work, "package", debs[0])
    check(control_field(deb, "Package") == "hueleaf", "Package: hueleaf")
    check(control_field(deb, "Version") == VERSION, "Version: " + VERSION)
    check(control_field(deb, "Section") == "games", "Section: games")
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    check(control_field(deb, "Architecture") == arch, "Architecture: " + arch)
    check(control_field(deb, "Maintainer") != "", "a Maintainer")
    depends = [d.strip().split(" ")[0] for d in control_field(deb, "Depends").split(",")]
    # From the linked libraries, found by dpkg-shlibdeps; and what is only loaded at run time.
    for package in ["libc6", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libopenal1", "libcurl4", "libsqlite3-0",
                    "libpng16-16", "libpugixml1v5", "libpolyclipping22", "libgles2", "fonts-dejavu-core",
                    "libegl-mesa0", "libgl1-mesa-dri"]:
        check(package in depends, "Depends has " + package)
    contents = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
    for path in ["./usr/bin/hueleaf", "./usr/share/hueleaf/bucket/colorings/info.json",
                 "./usr/share/applications/hueleaf.desktop", "./usr/share/icons/hicolor/scalable/apps/hueleaf.svg",
                 "./usr/share/man/man6/hueleaf.6"]:
        check(path in contents, "the package holds " + path)
    check(build not in contents, "no path of the build folder in the package")
    # The package's files unpacked anywhere are a prefix of their own.
    unpacked = os.path.join(work, "unpacked")
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    run_installed_game(os.path.join(unpacked, "usr"), work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("what", choices=["prefix", "deb"])
    args = parser.parse_args()
    build = os.path.realpath(args.build_dir)
    with tempfile.TemporaryDirectory(prefix="hueleaf_install_") as work:
        (test_prefix if args.what == "prefix" else test_deb)(build, work)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
