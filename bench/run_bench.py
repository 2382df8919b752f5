#!/usr/bin/python3
"""Runs the benchmark suite and prints its table.

Usage: run_bench.py BUILD_DIR [--sizes 10000,100000,1000000]

For every size it makes (once, cached in BUILD_DIR/bench-cache/) a drawing with that many
entities and its PickConfig.xml, then measures on it:
  - reading the file with `cat` into /dev/null, the floor for any loader;
  - korvelin_drawing_bench: the drawing model's load, the host's open with its window index,
    window queries of title-bar cell size, a save with one added text, peak memory;
  - korvelin_host_open_bench: the host's open alone, in a process that does nothing else, so
    that its time and its peak memory are those of opening;
  - `korvelin run --pick` over the whole drawing, with its wall time and peak memory, and its
    ratio to the host's open;
  - ezdxf (this interpreter's) reading the same file, for the ratio.
Every figure is one measurement on a warm file cache, except the host's open and the run, which
are the best of BENCH_REPEAT (default 5) measurements each, taken in turn with the run's phases,
since their ratio is the figure compared and a machine shared with other work makes single
measurements vary by half. After the table, the phases of one run per size
(korvelin_run_phases_bench: where the run spends its time beyond opening), then the batch lines:
`korvelin batch --pick` over 200 small drawings (1,000 entities) and over 20 medium ones (100,000
entities) with one worker per processor, in drawings per second.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS_PER_FRAME = 12 + 10 * 4 + 1  # properties, cells of 10 rows x 4 columns, the stop cell
BATCHES = ((1000, 200, "small"), (100000, 20, "medium"))
REPEAT = max(1, int(os.environ.get("BENCH_REPEAT", "5")))
# The phases korvelin_run_phases_bench prints, in the order they happen.
PHASES = ("open", "zoom", "setup", "scan", "close", "result", "teardown")


def measure(command, stdout=subprocess.DEVNULL):
    """Wall seconds, peak RSS in MB and the output of one child process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE)
    out = process.stdout.read() if stdout == subprocess.PIPE else b""
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed with status {process.returncode}: "
                 f"{err.decode(errors='replace').strip()}")
    return seconds, usage.ru_maxrss / 1024.0, out.decode()


def figures_of(output):
    """The `key=value` lines of a benchmark program as floats."""
    return {k: float(v) for k, v in (line.split("=", 1) for line in output.split())}


def drawing_for(cache, entities):
    folder = os.path.join(cache, str(entities))
    path = os.path.join(folder, "drawing.dxf")
    generator = os.path.join(HERE, "make_bench_drawing.py")
    if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(generator):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([sys.executable, generator, path, "--entities", str(entities)], check=True,
                       stderr=subprocess.DEVNULL)
    return path, os.path.join(folder, "PickConfig.xml")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    args = parser.parse_args()
    cli = os.path.join(args.build_dir, "cli", "korvelin")
    bench = os.path.join(args.build_dir, "bench", "korvelin_drawing_bench")
    open_bench = os.path.join(args.build_dir, "bench", "korvelin_host_open_bench")
    phases_bench = os.path.join(args.build_dir, "bench", "korvelin_run_phases_bench")
    for binary in (cli, bench, open_bench, phases_bench):
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} is missing: build {args.build_dir} first")
    cache = os.path.join(args.build_dir, "bench-cache")

    rows = []
    phase_rows = []
    for entities in (int(s) for s in args.sizes.split(",")):
        path, config = drawing_for(cache, entities)
        megabytes = os.path.getsize(path) / 1e6
        cat_s, _, _ = measure(["cat", path])
        _, bench_rss, out = measure([bench, path], stdout=subprocess.PIPE)
        figures = dict(line.split("=", 1) for line in out.split())
        figures = {k: float(v) for k, v in figures.items()}
        # The open, the run and its phases measured in turn, so that a busy spell of the machine
        # falls on all three rather than on the repetitions of one.
        openings, runs, phases = [], [], []
        for _ in range(REPEAT):
            openings.append(
                figures_of(measure([open_bench, path, "open"], stdout=subprocess.PIPE)[2]))
            runs.append(measure([cli, "run", path, "--config", config, "--pick",
                                 "--output", os.path.join(os.path.dirname(path), "run.xml")]))
            phases.append(
                figures_of(measure([phases_bench, path, config], stdout=subprocess.PIPE)[2]))
        opening = min(openings, key=lambda o: o["open_s"])
        run_s = min(r[0] for r in runs)
        run_rss = max(r[1] for r in runs)
        phase_rows.append((entities, min(phases, key=lambda p: p["total_s"])))
        ezdxf_s, ezdxf_rss, _ = measure(
            [sys.executable, "-c", "import ezdxf, sys; ezdxf.readfile(sys.argv[1])", path])
        frames = max(1, entities // 1000)
        rows.append({
            "entities": f"{entities:,}",
            "file MB": f"{megabytes:.1f}",
            "cat MB/s": f"{megabytes / cat_s:.0f}",
            "load MB/s": f"{figures['load_mb_per_s']:.0f}",
            "load/cat": f"{figures['load_mb_per_s'] / (megabytes / cat_s):.2f}",
            "host open s": f"{opening['open_s']:.2f}",
            "open MB/s": f"{opening['open_mb_per_s']:.0f}",
            "open peak/file": f"{opening['open_peak_rss_per_file']:.2f}",
            "query us": f"{figures['query_us']:.1f}",
            "run --pick s": f"{run_s:.2f}",
            "run/open": f"{run_s / opening['open_s']:.2f}",
            "per frame ms": f"{run_s / frames * 1e3:.2f}",
            "per window us": f"{run_s / (frames * WINDOWS_PER_FRAME) * 1e6:.1f}",
            "save MB/s": f"{figures['save_mb_per_s']:.0f}",
            "peak MB bench/run": f"{bench_rss:.0f}/{run_rss:.0f}",
            "ezdxf load s": f"{ezdxf_s:.2f}",
            "load vs ezdxf": f"{ezdxf_s / figures['load_s']:.0f}x",
            "open vs ezdxf": f"{ezdxf_s / opening['open_s']:.0f}x",
        })
        print(f"measured {entities} entities", file=sys.stderr)

    headers = list(rows[0])
    widths = [max(len(h), *(len(r[h]) for r in rows)) for h in headers]
    print("| " + " | ".join(h.ljust(w) for h, w in zip(headers, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(r[h].rjust(w) for h, w in zip(headers, widths)) + " |")

    print()
    for entities, p in phase_rows:
        # What `korvelin run` spends beyond the open: it leaves the teardown to its process end.
        beyond = p["total_s"] - p["open_s"] - p["teardown_s"]
        print(f"run --pick phases, {entities:,} entities: "
              + ", ".join(f"{name} {p[name + '_s']:.3f}" for name in PHASES)
              + f" s; beyond the open, without the teardown, {beyond:.3f} s")

    workers = os.cpu_count() or 1
    print()
    for entities, count, name in BATCHES:
        seconds = batch_seconds(cache, cli, entities, count, workers)
        print(f"batch --pick, {count} {name} drawings ({entities:,} entities), {workers} workers: "
              f"{count / seconds:.1f} drawings/s ({seconds:.2f} s)")


def batch_seconds(cache, cli, entities, count, workers):
    """Wall seconds of one `korvelin batch --pick` over `count` copies of a drawing."""
    path, config = drawing_for(cache, entities)
    folder = os.path.join(cache, f"batch-{entities}-{count}")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    # Links, not copies: each is a drawing of its own name, and the cache stays small.
    for i in range(count):
        os.link(path, os.path.join(folder, f"drawing{i:04d}.dxf"))
    log = os.path.join(cache, f"batch-{entities}-{count}.jsonl")
    if os.path.exists(log):
        os.remove(log)
    start = time.perf_counter()
    status = subprocess.run([cli, "batch", folder, "--config", config, "--pick", "--jobs",
                             str(workers), "--log", log], stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"korvelin batch over {folder} failed with status {status}; see {log}")
    return seconds


if __name__ == "__main__":
    main()
