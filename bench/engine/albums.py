#!/usr/bin/env python3
"""Whole album downloads from the local album site: fenk-cli beside aria2c and curl, interleaved.

Every case starts fenk-testsite for its album and runs each downloader once a round, the order
of the downloaders rotated by one from a round to the next, every run from an empty download
folder and catalogue. It prints, for each downloader, the minimum and median of the wall times,
the ratio of both to two bounds, and for some cases the connections each run opened or
the per-photo slot cost. See bench/README.md for the cases and the bounds.

Usage: albums.py BUILD [--rounds N] [--cases NAME,...] [--json FILE]

Network: only the servers this script starts on 127.0.0.1. The direct case runs the whole
script inside a network namespace of its own (unshare), where the site's host names are
written into a private /etc/hosts pointing at a relay on 127.0.0.1:80; without one it takes the
relay as the downloaders' proxy.
"""
import argparse
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# The album: 18 photos a page as on the site; about 200 KB a photo at 1760 x 1320.
PER_PAGE = int(os.environ.get("FENK_BENCH_PER_PAGE", "18"))
PHOTO_SIZE = os.environ.get("FENK_BENCH_PHOTO_SIZE", "1760x1320")
# The 2,000-photo album has smaller photos (about 40 KB): it is about the page chain and the
# photo slots, not about bytes, and the site makes every photo when it starts.
LARGE_ALBUM_PHOTO_SIZE = os.environ.get("FENK_BENCH_LARGE_PHOTO_SIZE", "640x480")
IMAGE_HOSTS = 9  # the direct case spreads the photos over img1 to img9
CONNECTION_COST_MS = 20
RUN_TIMEOUT_S = 600  # a run that takes longer is killed and counted as failed

# name: (description, photos, latency ms, kilobits/s, access, downloaders, photo size)
# access: "proxy" (the site is every downloader's proxy) or "direct" (through the relay).
FENK = "fenk"
ARIA = "aria2c"
CURL = "curl"  # curl --parallel: libcurl's own multi loop given the photo list, the reference
CASES = {
    "0ms": ("200 photos, 0 ms", 200, 0, 0, "proxy",
            [(FENK, 1), (FENK, 8), (FENK, 16), (ARIA, 8), (ARIA, 16)], PHOTO_SIZE),
    "20ms": ("200 photos, 20 ms", 200, 20, 0, "proxy",
             [(FENK, 1), (FENK, 8), (FENK, 16), (ARIA, 8), (ARIA, 16), (CURL, 8), (CURL, 16)],
             PHOTO_SIZE),
    "2000": ("2,000 photos, 20 ms", 2000, 20, 0, "proxy", [(FENK, 8), (FENK, 16)],
             LARGE_ALBUM_PHOTO_SIZE),
    "direct": ("200 photos, 20 ms, direct, 20 ms a connection", 200, 20, 0, "direct",
               [(FENK, 1), (FENK, 8), (FENK, 16), (ARIA, 8), (ARIA, 16), (CURL, 8), (CURL, 16)],
               PHOTO_SIZE),
    "16mbit": ("200 photos, 20 ms, 16 Mbit/s", 200, 20, 16000, "proxy",
               [(FENK, 8), (FENK, 16), (ARIA, 8)], PHOTO_SIZE),
}
DEFAULT_CASES = "0ms,20ms,2000,direct,16mbit"


def log(text):
    print(text, file=sys.stderr, flush=True)


def namespace_command():
    """The unshare command that gives a private network and mount namespace here, or None."""
    if not shutil.which("unshare"):
        return None
    candidates = [["unshare", "--net", "--mount"]]
    if os.geteuid() != 0:
        candidates = [["unshare", "--user", "--map-root-user", "--net", "--mount"]]
    # What set_up_namespace will do, tried first.
    probe = ["sh", "-c", "ip link set lo up && mount --bind /etc/hosts /etc/hosts"]
    for command in candidates:
        try:
            if subprocess.run(command + probe, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
                return command
        except (OSError, subprocess.TimeoutExpired):
            pass
    return None


def set_up_namespace(work):
    """Inside the namespace: loopback up, and the site's host names on 127.0.0.1 in a private
    /etc/hosts (a bind mount seen by this namespace only)."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    hosts = os.path.join(work, "hosts")
    names = ["douban.com", "www.douban.com", "site.douban.com"]
    names += [f"img{i}.douban.com" for i in range(1, IMAGE_HOSTS + 1)]
    with open(hosts, "w") as out:
        out.write("127.0.0.1 localhost\n")
        out.write("127.0.0.1 " + " ".join(names) + "\n")
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)
    try:
        resolved = socket.gethostbyname("img1.douban.com")
    except OSError:
        resolved = None
    if resolved != "127.0.0.1":
        raise RuntimeError("the private /etc/hosts is not used")


class Site:
    """fenk-testsite for one album."""

    def __init__(self, build, work, photos, latency, kilobits, photo_size, photo_hosts):
        self.list_path = os.path.join(work, "photos.txt")
        command = [os.path.join(build, "bin", "fenk-testsite"), "--albums", "1",
                   "--photos", str(PER_PAGE), "--album-photos", str(photos),
                   "--photo-size", photo_size, "--latency", str(latency),
                   "--photo-list", self.list_path, "--photo-hosts", str(photo_hosts),
                   "--threads", "512"]
        if kilobits:
            command += ["--bandwidth", str(kilobits)]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self.port = None
        for line in self.process.stdout:
            found = re.match(r"fenk-testsite listening on 127\.0\.0\.1:(\d+)", line)
            if found:
                self.port = int(found.group(1))
            found = re.match(r"\s+personal\s+(\d+) photos\s+(\d+) pages\s+(\d+) KB\s+(\S+)", line)
            if found:
                self.photos, self.pages, self.kb = (int(found.group(i)) for i in (1, 2, 3))
                self.address = found.group(4)
                break
        else:
            raise RuntimeError("fenk-testsite ended before it listed its albums")
        with open(self.list_path) as photo_list:
            self.photo_addresses = [line.strip() for line in photo_list if line.strip()]

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Relay:
    """relay.py in front of the site: 20 ms for every new connection, connections counted."""

    def __init__(self, upstream_port, listen_port):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "relay.py"), "--upstream-port", str(upstream_port),
             "--listen-port", str(listen_port), "--delay", str(CONNECTION_COST_MS)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        found = re.match(r"relay listening on 127\.0\.0\.1:(\d+)", line)
        if not found:
            raise RuntimeError("the relay did not start: " + line)
        self.port = int(found.group(1))

    def take_count(self):
        """Connections accepted since the previous call."""
        self.process.stdin.write("count\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline())

    def stop(self):
        self.process.stdin.close()
        self.process.wait()


def clean_environment(work):
    """No proxy from the environment, and every home and XDG folder a fresh one under `work`."""
    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                 "XDG_RUNTIME_DIR", "FENK_HOME"):
        folder = os.path.join(work, "env", name.lower())
        os.makedirs(folder, mode=0o700, exist_ok=True)
        env[name] = folder
    return env


def count_photos(folder):
    count = 0
    for _, _, files in os.walk(folder):
        count += sum(1 for name in files if name.endswith(".jpg"))
    return count


def empty_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


class Downloader:
    def __init__(self, kind, jobs):
        self.kind = kind
        self.jobs = jobs
        self.name = f"{'fenk-cli' if kind == FENK else kind} -j {jobs}"
        if kind in (ARIA, CURL):
            self.name += " (photo list)"
        self.times = []
        self.connections = []
        self.failures = []

    def command(self, build, site, proxy, store):
        if self.kind == FENK:
            command = [os.path.join(build, "bin", "fenk-cli"), "-q", "-d", store,
                       "-j", str(self.jobs)]
            command += ["--proxy", proxy] if proxy else ["--no-proxy"]
            return command + [site.address]
        if self.kind == CURL:
            # Every photo in one process, at most `jobs` at once, each connection kept; the
            # addresses come from a config file, so the command line stays short.
            config = os.path.join(os.path.dirname(store), "curl-photos.txt")
            with open(config, "w") as out:
                for address in site.photo_addresses:
                    out.write(f'url = "{address}"\n')
            command = ["curl", "-s", "-S", "--fail", "--parallel", "--parallel-max", str(self.jobs),
                       "--output-dir", store, "--remote-name-all", "-K", config,
                       "-H", "Referer: https://www.douban.com/"]
            command += ["-x", f"http://{proxy}"] if proxy else ["--noproxy", "*"]
            return command
        command = ["aria2c", "-q", "-i", site.list_path, "-d", store, "-j", str(self.jobs),
                   "-x", "1", "-s", "1", "--allow-overwrite=true", "--auto-file-renaming=false",
                   "--file-allocation=none", "--max-tries=1", "--connect-timeout=10",
                   "--timeout=60", "--async-dns=false", "--disable-ipv6=true"]
        if proxy:
            command.append(f"--all-proxy=http://{proxy}")
        return command


def run_case(key, build, work, rounds, warmup, in_namespace):
    title, photos, latency, kilobits, access, tools, photo_size = CASES[key]
    hosts = IMAGE_HOSTS if access == "direct" else 1
    site = Site(build, work, photos, latency, kilobits, photo_size, hosts)
    relay = None
    note = ""
    try:
        proxy = f"127.0.0.1:{site.port}"
        if access == "direct":
            if in_namespace:
                relay = Relay(site.port, 80)
                proxy = None
            else:
                relay = Relay(site.port, 0)
                proxy = f"127.0.0.1:{relay.port}"
                note = "no network namespace: the relay was the proxy"
        env = clean_environment(work)
        store = os.path.join(work, "store")
        downloaders = [Downloader(kind, jobs) for kind, jobs in tools]
        log(f"engine bench: {title}: {site.photos} photos, {site.pages} pages, {site.kb} KB; "
            f"{rounds} round(s)" + (" after a warm-up round" if warmup else ""))
        for round_number in range(-1 if warmup else 0, rounds):
            shift = round_number % len(downloaders)
            for downloader in downloaders[shift:] + downloaders[:shift]:
                empty_folder(store)
                empty_folder(env["FENK_HOME"])  # no catalogue: the album is new every run
                if relay:
                    relay.take_count()
                command = downloader.command(build, site, proxy, store)
                start = time.perf_counter()
                try:
                    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, text=True,
                                            timeout=RUN_TIMEOUT_S)
                except subprocess.TimeoutExpired:
                    result = subprocess.CompletedProcess(command, -1, None,
                                                         f"killed after {RUN_TIMEOUT_S} s")
                seconds = time.perf_counter() - start
                connections = relay.take_count() if relay else None
                saved = count_photos(store)
                if round_number < 0:
                    continue
                if result.returncode != 0 or saved != site.photos:
                    downloader.failures.append(
                        f"exit {result.returncode}, {saved} of {site.photos} photos: "
                        f"{result.stderr.strip()[:200]}")
                    continue
                downloader.times.append(seconds)
                if connections is not None:
                    downloader.connections.append(connections)
                log(f"  round {round_number + 1}: {downloader.name}: {seconds:.3f} s"
                    + (f", {connections} connections" if connections is not None else ""))
    finally:
        if relay:
            relay.stop()
        site.stop()
        shutil.rmtree(os.path.join(work, "store"), ignore_errors=True)
    return {"key": key, "title": title, "photos": site.photos, "pages": site.pages,
            "kb": site.kb, "latency": latency, "kilobits": kilobits, "access": access,
            "hosts": hosts, "note": note,
            "downloaders": [{"name": d.name, "kind": d.kind, "jobs": d.jobs, "times": d.times,
                             "connections": d.connections, "failures": d.failures}
                            for d in downloaders]}


def bounds(case, jobs):
    """The (chain + photos, overlapped) bounds in seconds for `jobs` connections."""
    lat = case["latency"] / 1000.0
    pages, photos = case["pages"], case["photos"]
    chain_plus_photos = (pages + 1) * lat + photos * lat / jobs
    overlapped = max((pages + 1) * lat, lat + photos * lat / jobs)
    if case["access"] == "direct":
        # The walk's first connection is paid before anything else can be asked.
        chain_plus_photos += CONNECTION_COST_MS / 1000.0
        overlapped += CONNECTION_COST_MS / 1000.0
    if case["kilobits"]:
        line = case["kb"] * 1024 * 8 / (case["kilobits"] * 1000.0)
        chain_plus_photos = max(chain_plus_photos, line)
        overlapped = max(overlapped, line)
    return chain_plus_photos, overlapped


def ratio(seconds, bound):
    return f"{seconds / bound:.2f}" if bound > 0 else "–"


def table(results):
    lines = ["| case | downloader | min (s) | median (s) | chain + photos (s) | × it, min / median "
             "| overlapped (s) | × it, min / median | notes |",
             "|---|---|---|---|---|---|---|---|---|"]
    for case in results:
        lat = case["latency"] / 1000.0
        for d in case["downloaders"]:
            a, b = bounds(case, d["jobs"])
            if not d["times"]:
                lines.append(f"| {case['title']} | {d['name']} | – | – | {a:.3f} | – | {b:.3f} | – "
                             f"| failed: {'; '.join(d['failures'])[:300]} |")
                continue
            low, mid = min(d["times"]), statistics.median(d["times"])
            notes = [f"{case['photos'] / mid:.0f} photos/s"]
            if d["kind"] in (ARIA, CURL) and lat > 0 and not case["kilobits"]:
                # Given the photo list, these walk no page: beside the album's bounds, the bound
                # of the same work, the photos alone on N connections.
                alone = case["photos"] * lat / d["jobs"]
                if case["access"] == "direct":
                    alone += CONNECTION_COST_MS / 1000.0
                notes.append(f"photos alone {alone:.3f} s: × {ratio(low, alone)} / "
                             f"{ratio(mid, alone)}")
            if d["connections"]:
                c = sorted(d["connections"])
                spread = f"{c[0]}" if c[0] == c[-1] else f"{c[0]}–{c[-1]}"
                requests = case["photos"] + (case["pages"] if d["kind"] == FENK else 0)
                notes.append(f"{spread} connections for {requests} requests")
            if case["key"] == "2000" and lat > 0:
                chain = (case["pages"] + 1) * lat
                cost = [(t - chain) * d["jobs"] / case["photos"] * 1000 for t in (low, mid)]
                notes.append(f"slot cost {cost[0]:.1f} / {cost[1]:.1f} ms")
            if d["failures"]:
                notes.append(f"{len(d['failures'])} failed run(s)")
            if case["note"]:
                notes.append(case["note"])
            lines.append(f"| {case['title']} | {d['name']} | {low:.3f} | {mid:.3f} | {a:.3f} | "
                         f"{ratio(low, a)} / {ratio(mid, a)} | {b:.3f} | "
                         f"{ratio(low, b)} / {ratio(mid, b)} | {'; '.join(notes)} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description="Album downloads: fenk-cli beside aria2c and curl.")
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("FENK_BENCH_ROUNDS", "5")))
    parser.add_argument("--line-rounds", type=int,
                        default=int(os.environ.get("FENK_BENCH_LINE_ROUNDS", "1")),
                        help="rounds of the 16 Mbit/s case (about 100 s a round)")
    parser.add_argument("--no-warmup", action="store_true", help="no untimed first round")
    parser.add_argument("--cases", default=os.environ.get("FENK_BENCH_CASES", DEFAULT_CASES))
    parser.add_argument("--json", help="also write the times to this file")
    parser.add_argument("--no-namespace", action="store_true",
                        help="run the direct case with the relay as the proxy")
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    for tool in ("fenk-cli", "fenk-testsite"):
        if not os.access(os.path.join(build, "bin", tool), os.X_OK):
            sys.exit(f"engine bench: {build}/bin/{tool} is not built")
    if not shutil.which("aria2c"):
        sys.exit("engine bench: aria2c is missing (scripts/setup bench)")
    keys = [key.strip() for key in args.cases.split(",") if key.strip()]
    for key in keys:
        if key not in CASES:
            sys.exit(f"engine bench: no case {key} (cases: {', '.join(CASES)})")

    if "direct" in keys and not args.in_namespace and not args.no_namespace:
        command = namespace_command()
        if command:
            argv = [sys.executable, os.path.abspath(__file__)] + sys.argv[1:] + ["--in-namespace"]
            os.execvp(command[0], command + argv)
        log("engine bench: no network namespace can be made here; the direct case takes the "
            "relay as its proxy")

    work = tempfile.mkdtemp(prefix="fenk-engine-bench-")
    try:
        if args.in_namespace:
            set_up_namespace(work)
        load = os.getloadavg()
        results = []
        for key in keys:
            rounds = args.line_rounds if key == "16mbit" else args.rounds
            warmup = not args.no_warmup and rounds > 1
            results.append(run_case(key, build, work, rounds, warmup, args.in_namespace))
        load_after = os.getloadavg()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"Albums of {PER_PAGE} photos a page; photos {PHOTO_SIZE} (about 200 KB), "
          f"{LARGE_ALBUM_PHOTO_SIZE} in the 2,000-photo album. Rounds: {args.rounds} "
          f"({args.line_rounds} at 16 Mbit/s), the order rotated each round. "
          f"Load average before {load[0]:.2f}, after {load_after[0]:.2f}, on {os.cpu_count()} cores.")
    print("chain + photos = (pages + 1) x latency + photos x latency / N; overlapped = "
          "max((pages + 1) x latency, latency + photos x latency / N); direct: + one connection "
          "(20 ms); 16 Mbit/s: at least the album's bytes over the line.")
    print()
    print(table(results))
    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    main()
