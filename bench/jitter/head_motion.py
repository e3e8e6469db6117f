#!/usr/bin/env python3
"""How smoothly the own worm's head is drawn, from the CSV files of `zelquin --head-trace`.

  bench/jitter/head_motion.py [--stop-px 0.1] [--label NAME] TRACE.csv [TRACE.csv ...]

Per consecutive pair of frames in which the worm is alive, the head's motion over the board
(world motion times the camera's pixels per world unit: what the eye follows against the
floor) and on the window (which adds the camera's own lag). Printed per file and for all files:

  jump max      largest motion over the board between two consecutive frames, px
  max/median    that jump against the median frame's motion (1 = perfectly even)
  stops         share of frames in which the head moved less than --stop-px px over the board
                although the worm lives (worms never stand still: this is a visible stop)
  backward      share of frames in which the head moved against its direction of travel
                (the displacement over the 10 surrounding frames)
  p50/p95/p99   percentiles of the per-frame motion over the board, px
  uneven        mean |motion - previous motion| / median motion: frame-to-frame speed change
  wobble p99    99th percentile of |speed - mean speed of the 31 frames around it| / median speed,
                speed being the motion over the board per second of the frame clock: surging and
                dragging a player sees, apart from uneven frame times; frames within 15 of a
                start or end of speeding up (the haste column) are left out of it
  haste         share of frames in which the worm was speeding up
  frame ms      longest frame of the clock (a window's real frame times vary; headless: fixed)
  window jump   largest motion on the window, px
  t>1, t<0      shares of frames drawn past the newest server frame (extrapolated) or before
                the older one of the pair (the interpolation parameter beyond 1.01 or -0.01), and
                its range
  clock drift   frame clock minus real time at the end, s (headless frames keep real time)
"""

import argparse
import csv
import math
import sys

# Frames of a round's first second are left out: the camera zooms in and the head is placed.
SETTLE_FRAMES = 60
DIRECTION_SPAN = 5  # frames on each side for the direction of travel
WOBBLE_SPAN = 15  # frames on each side for the mean speed


def Percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    k = (len(s) - 1) * p / 100.0
    lo, hi = math.floor(k), math.ceil(k)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def ReadTrace(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    out = []
    for r in rows:
        out.append({
            "frame": int(r["frame"]),
            "clock": float(r["clock_s"]),
            "real": float(r["real_s"]),
            "alive": r["alive"] == "1",
            "wx": float(r["world_x"]),
            "wy": float(r["world_y"]),
            "sx": float(r["screen_x"]),
            "sy": float(r["screen_y"]),
            "scale": abs(float(r["px_per_unit"])),
            "server": int(r["server_frame"]),
            "t": float(r["lerp_t"]),
            "haste": r.get("haste", "0") == "1",
        })
    return out


def Motions(rows, stop_px):
    """Per-frame figures of the stretches in which the worm lives, after the settling frames."""
    steps = []  # (board px, window px, backward, t, speed wobble px/s or None, frame s, haste)
    stretch = []
    stretches = []
    for r in rows:
        if stretch and (not r["alive"] or r["frame"] != stretch[-1]["frame"] + 1):
            stretches.append(stretch)
            stretch = []
        if r["alive"]:
            stretch.append(r)
    if stretch:
        stretches.append(stretch)
    for s in stretches:
        s = s[SETTLE_FRAMES:]
        first = len(steps)
        for i in range(1, len(s)):
            a, b = s[i - 1], s[i]
            dx, dy = b["wx"] - a["wx"], b["wy"] - a["wy"]
            board = math.hypot(dx, dy) * b["scale"]
            window = math.hypot(b["sx"] - a["sx"], b["sy"] - a["sy"])
            lo, hi = max(0, i - DIRECTION_SPAN), min(len(s) - 1, i + DIRECTION_SPAN)
            ux, uy = s[hi]["wx"] - s[lo]["wx"], s[hi]["wy"] - s[lo]["wy"]
            backward = dx * ux + dy * uy < 0 and board >= stop_px
            dt = b["clock"] - a["clock"]
            steps.append([board, window, backward, b["t"], None, dt, b["haste"]])
        own = steps[first:]
        speed = [st[0] / st[5] if st[5] > 0 else 0.0 for st in own]
        for k in range(len(speed)):
            lo, hi = max(0, k - WOBBLE_SPAN), k + WOBBLE_SPAN + 1
            if len({st[6] for st in own[lo:hi]}) > 1:
                continue  # the speed changes on purpose here
            around = speed[lo:hi]
            own[k][4] = abs(speed[k] - sum(around) / len(around))
    return steps


def Figures(steps, stop_px):
    if not steps:
        return None
    board = [s[0] for s in steps]
    median = Percentile(board, 50)
    medianSpeed = Percentile([s[0] / s[5] for s in steps if s[5] > 0], 50)
    changes = [abs(board[i] - board[i - 1]) for i in range(1, len(board))]
    ts = [s[3] for s in steps]
    return {
        "frames": len(steps),
        "jump": max(board),
        "ratio": max(board) / median if median > 0 else float("inf"),
        "stops": sum(1 for b in board if b < stop_px) / len(board),
        "backward": sum(1 for s in steps if s[2]) / len(steps),
        "p50": median,
        "p95": Percentile(board, 95),
        "p99": Percentile(board, 99),
        "uneven": (sum(changes) / len(changes)) / median if changes and median > 0 else float("nan"),
        "wobble": Percentile([s[4] for s in steps if s[4] is not None], 99) / medianSpeed
                  if medianSpeed > 0 else float("nan"),
        "haste": sum(1 for s in steps if s[6]) / len(steps),
        "frame": 1000 * max(s[5] for s in steps),
        "window": max(s[1] for s in steps),
        "tover": sum(1 for t in ts if t > 1.01) / len(ts),
        "tunder": sum(1 for t in ts if t < -0.01) / len(ts),
        "tmin": min(ts),
        "tmax": max(ts),
    }


COLUMNS = ("frames", "jump max", "max/median", "stops", "backward", "p50", "p95", "p99", "uneven", "wobble p99", "haste", "frame ms", "window jump",
           "t>1", "t<0", "t range", "clock drift")


def Row(name, f, drift):
    return [name, str(f["frames"]), f"{f['jump']:.2f}", f"{f['ratio']:.2f}", f"{100 * f['stops']:.1f} %",
            f"{100 * f['backward']:.1f} %", f"{f['p50']:.2f}", f"{f['p95']:.2f}", f"{f['p99']:.2f}",
            f"{f['uneven']:.3f}", f"{f['wobble']:.3f}", f"{100 * f['haste']:.0f} %", f"{f['frame']:.1f}", f"{f['window']:.2f}", f"{100 * f['tover']:.1f} %", f"{100 * f['tunder']:.1f} %",
            f"{f['tmin']:.2f}..{f['tmax']:.2f}", drift]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("traces", nargs="+", help="CSV files written by zelquin --head-trace")
    ap.add_argument("--stop-px", type=float, default=0.1, help="motion below which a frame counts as a stop (px)")
    ap.add_argument("--label", default="all", help="name of the line summing every file")
    args = ap.parse_args()

    table = [["trace", *COLUMNS]]
    every = []
    for path in args.traces:
        try:
            rows = ReadTrace(path)
        except (OSError, KeyError, ValueError) as e:
            sys.exit(f"head_motion: cannot read {path}: {e}")
        steps = Motions(rows, args.stop_px)
        f = Figures(steps, args.stop_px)
        if not f:
            print(f"head_motion: {path}: no frames with a living worm after the first second", file=sys.stderr)
            continue
        drift = f"{rows[-1]['clock'] - rows[-1]['real']:+.3f}" if rows else "-"
        table.append(Row(path, f, drift))
        every.extend(steps)
    if len(table) == 1:
        sys.exit("head_motion: nothing to measure")
    if len(args.traces) > 1:
        table.append(Row(args.label, Figures(every, args.stop_px), "-"))
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for r in table:
        print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))


if __name__ == "__main__":
    main()
