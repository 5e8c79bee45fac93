#!/usr/bin/python3
"""Fills <program folder>/history.sqlite with plausible machine history for demos and screenshots.

Usage: scripts/seed-history.py <program folder> [--days 30] [--seed 2026]
Weekday shifts of runs, idle spells, tool changes and pauses, an alarm now and then, the odd safety stop,
a wait for main power at some shift starts and a few lost connections; weekends mostly off.
An existing history keeps its rows; the seeded days are added to it.
"""
import argparse
import datetime
import os
import random
import sqlite3

IDLE, ALARM, RUN, PAUSE, LIMIT, CHANGE_TOOL, SAFETY, WAIT_MAIN_POWER, DISCONNECTED = 5, 4, 8, 9, 10, 14, 15, 16, -1
FILES = ["bracket.nc", "cover.nc", "flange-a.nc", "flange-b.nc", "housing.nc", "plate-6mm.nc", "shaft.nc"]

# The program's schema (kept in step with its migration steps).
SCHEMA = [
    "CREATE TABLE IF NOT EXISTS intervals (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL, "
    "state INTEGER NOT NULL, order_code TEXT NOT NULL DEFAULT '', file_name TEXT NOT NULL DEFAULT '', "
    "spindle INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS intervals_span ON intervals (end_ms, start_ms, state)",
]


def minutes(rng, low, high):
    return rng.uniform(low, high) * 60.0


def shift(rng, start, end, order_no):
    """Intervals (start s, end s, state, order, file, spindle) of one shift."""
    out = []
    t = start
    order = f"WO-2026-{order_no:03d}"

    def add(length, state, order_code="", file_name="", spindle=False):
        nonlocal t
        length = min(length, end - t)
        if length > 0:
            out.append((t, t + length, state, order_code, file_name, spindle))
            t += length

    if rng.random() < 0.25:
        add(minutes(rng, 2, 6), WAIT_MAIN_POWER)
    add(minutes(rng, 5, 15), IDLE)
    pieces = 0
    while t < end:
        file_name = rng.choice(FILES)
        add(minutes(rng, 20, 75), RUN, order, file_name, True)
        pieces += 1
        dice = rng.random()
        if dice < 0.12:
            add(minutes(rng, 4, 35), ALARM, order, file_name)
            add(minutes(rng, 2, 8), IDLE, order)
        elif dice < 0.15:
            add(minutes(rng, 3, 12), SAFETY, order, file_name)
        elif dice < 0.17:
            add(minutes(rng, 2, 6), LIMIT, order, file_name)
        elif dice < 0.22:
            add(minutes(rng, 10, 40), DISCONNECTED)
        elif dice < 0.32:
            add(minutes(rng, 3, 15), PAUSE, order, file_name)
        add(minutes(rng, 1, 3), CHANGE_TOOL, order, file_name, True)
        add(minutes(rng, 3, 25), IDLE, order if rng.random() < 0.7 else "")
        if pieces >= rng.randint(3, 6):
            order_no += 1
            order = f"WO-2026-{order_no:03d}"
            pieces = 0
    return out, order_no


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--days", type=int, default=30)
    parser.add_argument("--seed", type=int, default=2026)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    today = datetime.date.today()
    rows = []
    order_no = 100
    for back in range(args.days - 1, -1, -1):
        day = today - datetime.timedelta(days=back)
        weekend = day.weekday() >= 5
        if weekend and rng.random() < 0.7:
            continue
        midnight = datetime.datetime.combine(day, datetime.time()).astimezone().timestamp()
        first = midnight + (7 * 3600 if not weekend else 8 * 3600) + minutes(rng, -10, 20)
        last = midnight + (12 * 3600 if weekend else (22 * 3600 if rng.random() < 0.4 else 17 * 3600))
        # Today ends now.
        now = datetime.datetime.now().timestamp()
        if first >= now:
            continue
        intervals, order_no = shift(rng, first, min(last, now), order_no + 1)
        rows += intervals

    os.makedirs(args.folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(args.folder, "history.sqlite"))
    db.execute("PRAGMA journal_mode=WAL")
    for statement in SCHEMA:
        db.execute(statement)
    if db.execute("PRAGMA user_version").fetchone()[0] == 0:
        db.execute("PRAGMA user_version=2")
    db.executemany(
        "INSERT INTO intervals (start_ms, end_ms, state, order_code, file_name, spindle) VALUES (?, ?, ?, ?, ?, ?)",
        [(int(s * 1000), int(e * 1000), st, o, f, 1 if sp else 0) for s, e, st, o, f, sp in rows])
    db.commit()
    db.close()
    print(f"seed-history: {len(rows)} intervals over {args.days} days in {args.folder}/history.sqlite")


if __name__ == "__main__":
    main()
