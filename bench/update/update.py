#!/usr/bin/env python3
"""fenk-cli --update with nothing new: a member's collection of 32 albums and a catalogue of
1,000 albums, both on the local album site at 20 ms an answer, against the bound of the pages
walked one at a time.

Each case downloads its albums once with the site answering at once (not timed), then starts the
same site again at 20 ms an answer and times each variant once a round, the order rotated from
one round to the next. It prints min and median of the wall times and their ratio to the bound.
The catalogue's share: `fenk-cli --list` (start, read the catalogue, print it) less
`fenk-cli --version` (start alone) in the same rounds; and whether the update wrote the
catalogue file at all (it should not: nothing changed). See bench/README.md.

Usage: update.py BUILD [--rounds N] [--cases 32,1000] [--before FENK_CLI] [--compare FENK_CLI]

--before names a fenk-cli built before saves were skipped (it has no --update): it walks the
same albums as a list (-i), which resumes each, saving the catalogue after every album.

--compare names another fenk-cli (an earlier build) run with the same --update in the same
rounds, from the same catalogue and folders: like with like.

Network: only the fenk-testsite this script starts on 127.0.0.1, as the downloaders' proxy.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LATENCY_MS = 20
RUN_TIMEOUT_S = 900


def log(text):
    print(text, file=sys.stderr, flush=True)


class Site:
    """fenk-testsite with albums of one page and one small photo each."""

    def __init__(self, build, albums_per_kind, latency):
        command = [os.path.join(build, "bin", "fenk-testsite"), "--albums", str(albums_per_kind),
                   "--pages", "1", "--photos", "2", "--photo-size", "32x24",
                   "--latency", str(latency), "--threads", "64"]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self.port = None
        self.albums = []
        self.member_list = None
        for line in self.process.stdout:
            found = re.match(r"fenk-testsite listening on 127\.0\.0\.1:(\d+)", line)
            if found:
                self.port = int(found.group(1))
            found = re.match(r"\s+(personal|site|event|online)\s+\d+ photos\s+\d+ pages\s+\d+ KB\s+(\S+)",
                             line)
            if found:
                self.albums.append(found.group(2))
            found = re.match(r"\s+(\d+) albums\s+(\S+)\s+\(a member's album list", line)
            if found:
                self.member_list = found.group(2)
                self.member_albums = int(found.group(1))
            if line.startswith("Today's form"):
                break
        else:
            raise RuntimeError("fenk-testsite ended before it listed its albums")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def clean_environment(work):
    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                 "XDG_RUNTIME_DIR", "FENK_HOME"):
        folder = os.path.join(work, "env", name.lower())
        os.makedirs(folder, mode=0o700, exist_ok=True)
        env[name] = folder
    env.pop("FENK_TRACE", None)
    return env


def stamp(path):
    info = os.stat(path)
    return (info.st_ino, info.st_mtime_ns, info.st_size)


def timed(command, env, expect=0):
    start = time.monotonic()
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, timeout=RUN_TIMEOUT_S)
    elapsed = time.monotonic() - start
    if result.returncode != expect:
        raise RuntimeError(f"{' '.join(command[:4])}... ended with {result.returncode}: "
                           f"{result.stderr[-500:]}")
    return elapsed


def run_case(build, name, rounds, before, compare):
    # 31 personal albums and the untitled one: the member's list leads to 32 albums on two
    # pages. 250 of each kind and the untitled one: 1,001 albums.
    per_kind = 31 if name == "32" else 250
    work = tempfile.mkdtemp(prefix=f"fenk-update-bench-{name}-")
    env = clean_environment(work)
    storage = os.path.join(work, "albums")
    cli = os.path.join(build, "bin", "fenk-cli")
    try:
        site = Site(build, per_kind, 0)
        proxy = ["--proxy", f"127.0.0.1:{site.port}", "-d", storage, "-q"]
        listing = os.path.join(work, "albums.txt")
        with open(listing, "w") as out:
            out.write("\n".join(site.albums) + "\n")
        first = [site.member_list] if name == "32" else ["-i", listing]
        log(f"{name}: downloading the albums once (not timed)")
        setup = timed([cli, *proxy, *first], env)
        site.stop()
        log(f"{name}: {setup:.1f} s")
        site = Site(build, per_kind, LATENCY_MS)
        proxy[1] = f"127.0.0.1:{site.port}"
        catalogue = os.path.join(env["FENK_HOME"], "Fenk.album")
        variants = {}
        if name == "32":
            pages = 2 + site.member_albums  # the list's two pages and each album's one
            variants["fenk-cli --update <member's list>"] = [cli, *proxy, "--update",
                                                              site.member_list]
            if compare:
                variants["compared: fenk-cli --update <member's list>"] = [
                    compare, *proxy, "--update", site.member_list]
        else:
            pages = len(site.albums)
            variants["fenk-cli --update"] = [cli, *proxy, "--update"]
            if compare:
                variants["compared: fenk-cli --update"] = [compare, *proxy, "--update"]
            variants["fenk-cli --list (start + catalogue read)"] = [cli, "--list"]
            variants["fenk-cli --version (start)"] = [cli, "--version"]
            if before:
                variants["before: fenk-cli -i (a save after every album)"] = [
                    before, *proxy, "-i", listing]
        bound = pages * LATENCY_MS / 1000
        times = {variant: [] for variant in variants}
        untouched = True
        names = list(variants)
        for round_number in range(rounds):
            order = names[round_number % len(names):] + names[:round_number % len(names)]
            for variant in order:
                before_stamp = stamp(catalogue)
                times[variant].append(timed(variants[variant], env))
                if "--update" in variants[variant] and stamp(catalogue) != before_stamp:
                    untouched = False
            log(f"{name}: round {round_number + 1} done")
        site.stop()
        rows = []
        for variant in names:
            best, middle = min(times[variant]), statistics.median(times[variant])
            ratio = ""
            if "--update" in variants[variant] or variant.startswith("before"):
                ratio = f"{best / bound:.2f} / {middle / bound:.2f}"
            rows.append((variant, best, middle, ratio))
        return pages, bound, rows, untouched, times
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("FENK_BENCH_ROUNDS", 3)))
    parser.add_argument("--cases", default="32,1000")
    parser.add_argument("--before", help="a fenk-cli that saves the catalogue after every album")
    parser.add_argument("--compare", help="another fenk-cli run with the same --update")
    args = parser.parse_args()
    for tool in ("fenk-cli", "fenk-testsite"):
        if not os.path.exists(os.path.join(args.build, "bin", tool)):
            sys.exit(f"update bench: {args.build}/bin/{tool} missing: build it first")
    print("| case | run | min (s) | median (s) | bound (s) | × bound, min / median | notes |")
    print("|---|---|---|---|---|---|---|")
    for name in args.cases.split(","):
        pages, bound, rows, untouched, times = run_case(args.build, name, args.rounds, args.before,
                                                         args.compare)
        title = "32 albums, a member's list" if name == "32" else f"{pages} albums, the catalogue"
        notes = {}
        if name != "32":
            start = min(times["fenk-cli --version (start)"])
            read = min(times["fenk-cli --list (start + catalogue read)"]) - start
            update = min(times["fenk-cli --update"])
            notes["fenk-cli --update"] = (f"catalogue read {read * 1000:.0f} ms, "
                                          f"{100 * read / update:.2f} % of the update")
        for variant, best, middle, ratio in rows:
            note = notes.get(variant, "")
            if "--update" in variant:
                note = (note + "; " if note else "") + (
                    "Fenk.album untouched" if untouched else "Fenk.album written")
            print(f"| {title} | {variant} | {best:.3f} | {middle:.3f} | "
                  f"{bound:.2f} ({pages} pages) | {ratio or '–'} | {note} |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
